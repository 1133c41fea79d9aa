// The "Velmora 2.1" file format: sizes, bit values and the fixed structures of the
// data file header, the key file header and key pages, and the memo file header.
// FORMAT.md beside this file describes every byte; this header is its code form.
//
// Header::encode/decode and KeyHeader::encode/decode are plain byte copies: owner
// scrambling and the header checksum are applied by protect.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vel::dat {

constexpr uint16_t kDataSignature = 0x3343;
constexpr uint16_t kMemoSignature = 0x334D;

constexpr size_t kHeaderSize = 85;
constexpr size_t kFieldDescSize = 27;
constexpr size_t kKeyDescSize = 19;
constexpr size_t kKeyCompSize = 6;
constexpr size_t kSlotPrefix = 5;  // status byte + memo pointer / chain link

constexpr size_t kPageSize = 512;
constexpr size_t kPageHeader = 13;
constexpr size_t kPageRoom = 499;  // bytes for entries in one page
constexpr size_t kKeyHeaderSize = 35;
constexpr size_t kRecnoSize = 4;   // record number / child page before each key value

constexpr size_t kMemoHeaderSize = 6;
constexpr size_t kMemoBlockSize = 256;
constexpr size_t kMemoText = 252;

constexpr int kMaxDims = 4;
constexpr int kMaxKeys = 255;

// File attribute bits (header offset 2).
enum : uint16_t {
  kFileLockBit = 0x0001,
  kFileOwned = 0x0002,
  kFileEncrypted = 0x0004,
  kFileMemo = 0x0008,
  kFileReclaim = 0x0020,
  kFileCreated = 0x0080,
};

// Record status bits (slot offset 0).
enum : uint8_t {
  kRecNew = 0x01,
  kRecChanged = 0x04,
  kRecDeleted = 0x10,
  kRecHeld = 0x40,
};

// Key type bits (key descriptor offset 17, key file header offset 28).
enum : uint8_t {
  kKeyTypeIndex = 0x01,
  kKeyTypeDup = 0x10,
  kKeyTypeNoCase = 0x20,
  kKeyTypeNulls = 0x40,  // the key keeps entries for null values
};

// On-disk field type codes (field descriptor offset 0, key component offset 0).
enum : uint8_t {
  kDiskOther = 0,
  kDiskLong = 1,
  kDiskReal = 2,
  kDiskString = 3,
  kDiskPictured = 4,
  kDiskByte = 5,
  kDiskShort = 6,
  kDiskGroup = 7,
  kDiskDecimal = 8,
};

// The data file header, 85 bytes at offset 0.
struct Header {
  uint16_t signature = kDataSignature;  //  0
  uint16_t attributes = 0;              //  2 kFile* bits
  uint8_t key_count = 0;                //  4
  uint32_t slots = 0;                   //  5 highest record number ever allocated
  uint32_t deleted = 0;                 //  9
  uint16_t field_count = 0;             // 13
  uint16_t picture_count = 0;           // 15
  uint16_t array_count = 0;             // 17
  uint16_t slot_length = 0;             // 19 record length + 5
  uint32_t data_start = 0;              // 21 offset of slot 1
  uint32_t high_live = 0;               // 25
  uint32_t low_live = 0;                // 29
  uint32_t chain_head = 0;              // 33 most recently deleted slot
  char record_name[12] = {};            // 37 space padded
  char memo_name[12] = {};              // 49 space padded
  char file_prefix[3] = {};             // 61 NUL padded
  char record_prefix[3] = {};           // 64 NUL padded
  uint16_t memo_length = 0;             // 67
  uint16_t reserved69 = 0;              // 69
  uint32_t reserved71 = 0;              // 71
  int32_t time = 0;                     // 75 clock value of the last update
  int32_t date = 0;                     // 79 day number of the last update
  uint16_t checksum = 0;                // 83 owned files only

  void encode(uint8_t out[kHeaderSize]) const;
  static Header decode(const uint8_t in[kHeaderSize]);
  uint64_t slot_offset(uint32_t recno) const {
    return data_start + static_cast<uint64_t>(recno - 1) * slot_length;
  }
  uint32_t live() const { return slots - deleted; }
  bool operator==(const Header&) const = default;
};

// The key file header, 35 bytes at offset 0 of page 0.
struct KeyHeader {
  uint32_t root = 1;
  uint32_t entries = 0;
  uint32_t pages = 1;         // highest page number in use
  uint32_t last_leaf = 1;
  uint32_t last_record = 0;   // record number of the last entry in key order
  uint32_t first_record = 0;  // record number of the first entry in key order
  uint32_t free_head = 0;
  uint8_t type = 0;           // kKeyType* (duplicates bit only for the duplicate attribute)
  uint8_t per_page = 0;       // 499 / entry_length
  uint8_t components = 0;
  uint16_t entry_length = 0;  // key length + 4
  uint16_t depth = 1;

  void encode(uint8_t out[kKeyHeaderSize]) const;
  static KeyHeader decode(const uint8_t in[kKeyHeaderSize]);
  bool operator==(const KeyHeader&) const = default;
};

// Accessors of a 512-byte key page.
struct PageRef {
  uint8_t* p;
  uint8_t count() const { return p[0]; }
  uint32_t next() const;
  uint32_t prev() const;
  uint32_t parent() const;
  void set_count(uint8_t n) { p[0] = n; }
  void set_next(uint32_t v);
  void set_prev(uint32_t v);
  void set_parent(uint32_t v);
  uint8_t* entry(size_t i, size_t entry_length) const { return p + kPageHeader + i * entry_length; }
};

// Key file name: the data file's name with its extension replaced by "K" (or "I" for
// an index) and two base-36 digits of the key's 1-based position (1 -> K01, 36 ->
// K10, 37 -> K11). A name without extension gets one.
std::string key_file_name(const std::string& data_name, int position, bool index);
// Memo file name: the data file's name with extension ".MEM".
std::string memo_file_name(const std::string& data_name);
// The data file's name with another extension (".BLD", ".T00", ".M00", ".LOG").
std::string with_extension(const std::string& name, const char* ext);

// Memo block b lies at offset b * 256 - 250.
inline uint64_t memo_block_offset(uint32_t b) { return static_cast<uint64_t>(b) * kMemoBlockSize - 250; }

}  // namespace vel::dat
