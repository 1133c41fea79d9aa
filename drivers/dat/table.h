// One open table: the data file with its header, the key files and the memo file, and
// the record operations that keep them consistent.
//
// Operations run inside a bracket: begin(write) ... end(status). For a table opened
// shared (others may write) the bracket takes the update lock on byte 0 (shared for
// reads, exclusive for writes), re-reads the header and the key and memo headers,
// and refuses with 32 when another program holds the file lock (LOCK); end() writes
// what the operation changed and lets the lock go. Opened exclusively, the header in
// memory is the truth and nothing is re-read.
//
// Write policy. With flush on (the default) every write operation reaches the
// system before it returns (no fsync: FLUSH and COMMIT sync). With flush off (STREAM,
// exclusive use only) appended slots and key pages are kept in memory and the header
// is written at FLUSH or close.
//
// Records are read and written as the program sees them: descrambled when the file
// is encrypted, code page 1250 when the table has the OEM attribute (852 on disk).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/dat/btree.h"
#include "drivers/dat/descriptors.h"
#include "drivers/dat/file_io.h"
#include "drivers/dat/format.h"
#include "drivers/dat/keyfile.h"
#include "drivers/dat/layout.h"
#include "drivers/dat/lock.h"
#include "drivers/dat/memo.h"
#include "drivers/dat/schema.h"
#include "drivers/dat/status.h"

namespace vel::dat {

struct OpenMode {
  bool read_only = false;
  bool shared = false;          // share mode deny-none: others may write
  int recover_seconds = 0;      // "RECOVER=" n
  bool ignore_corruptions = false;
  bool for_build = false;       // key files are not opened: BUILD makes them anew
};

// Progress of BUILD and PACK. kPackCopy: the live slots being copied into the new data
// file; kBuild: the slots being read for the keys (done runs to total - 1), then the
// keys written (done == total). Returning false cancels with 93 while cancelling
// leaves the files as they were: during kPackCopy, and during kBuild until the keys
// are being written; later answers are not heeded (a PACK whose slots were copied
// rebuilds its keys whatever the answer).
enum class Phase { kPackCopy, kBuild };
using Progress = std::function<bool(Phase phase, uint64_t done, uint64_t total)>;

class Table {
 public:
  Table();
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Creates the data file, a key file per stored key and the memo file. 75 for a
  // declaration the format cannot hold.
  static Status create(const std::string& path, const Schema& s);

  // Opens and checks the files. A file log left by a stopped transaction is rolled
  // back first. Errors: 36 damaged header, 47 declaration mismatch (detail: keyword;
  // mismatch() tells more), 46 key file missing or inconsistent (detail: key number),
  // 5 opened exclusively by another program, or locked by one.
  Status open(const std::string& path, const Schema& s, const OpenMode& m);
  Status close();
  bool is_open() const { return data_.is_open(); }

  const std::string& path() const { return path_; }
  const Schema& schema() const { return schema_; }
  const Layout& layout() const { return layout_; }
  const Header& header() const { return header_; }
  const OpenMode& mode() const { return mode_; }
  // The last declaration mismatch: keyword, trace message, memo or file error.
  const Mismatch& mismatch() const { return mismatch_; }
  // The stored keys whose descriptor differed from the declaration at open.
  const std::vector<int>& rebuilt_keys() const { return rebuild_; }

  Status begin(bool write);
  Status end(Status st);

  // --- records (inside a bracket) ---
  // Reads slot `recno`: its status byte, memo pointer and record. 35 outside
  // 1..slot count; 36 for a slot cut short.
  Status read(uint32_t recno, uint8_t* status, uint32_t* memo, uint8_t* record);
  Status read_status(uint32_t recno, uint8_t* status, uint32_t* link);
  Status read_memo(uint32_t first, char* out);
  // ADD (with_keys) and APPEND: the new record number in *recno. 40 when a key that
  // does not allow duplicates already holds the value (duplicate_key() tells which).
  Status add(const uint8_t* record, const char* memo, bool with_keys, uint32_t* recno);
  // PUT: rewrites record `recno`; keys are touched only when their value changed;
  // memo null leaves the memo alone. `revive` clears the deleted bit (ignore status).
  Status put(uint32_t recno, const uint8_t* record, const char* memo, bool revive);
  // DELETE.
  Status remove(uint32_t recno);
  // Sets or clears status bits of a slot, writing that one byte.
  Status set_status_bits(uint32_t recno, uint8_t set, uint8_t clear);
  // The stored key (0-based) that would hold the record's value for another record
  // than `except`, or -1.
  Status duplicate(const uint8_t* record, uint32_t except, int only_key, int* key);
  int last_duplicate_key() const { return dup_key_; }

  // --- keys ---
  int key_count() const { return static_cast<int>(layout_.keys.size()); }
  // The stored key of a declared key (-1 when the declared key is not stored).
  int stored_key(int declared) const;
  // The tree of stored key k; an index's key file is opened on first use.
  Status tree(int k, BTree** t);
  // The value of stored key k for a record as the program sees it.
  void encode(int k, const uint8_t* record, uint8_t* out) const;
  // Whether the record gets an entry in key k.
  bool keyed(int k, const uint8_t* record) const;

  // --- whole-file operations ---
  Status empty();
  // Rebuilds key k (-1: every key that is not an index). Duplicates of a unique key
  // are written to the ".BLD" report and give 40 after the build.
  Status build(int k, const Progress& progress = nullptr);
  // Adds a dynamic index: a new stored key from parts, built at once.
  Status build_dynamic(int declared, const KeyDef& def, const Progress& progress = nullptr);
  // PACK: 63 when the file is open shared and another program has it open too.
  Status pack(const Progress& progress = nullptr);

  // --- sharing ---
  // True when another program (or another table of this one) has the file open.
  bool open_elsewhere() const;
  Status lock();
  Status unlock();
  bool holds_lock() const { return holds_lock_; }
  // Marks a record as held by this program (liveness byte for take-over checks).
  void note_hold(uint32_t recno, bool held);
  // True when another running program holds the record.
  bool held_by_live_program(uint32_t recno);

  // --- write policy and transactions ---
  Status set_flush(bool on);
  bool flush_on() const { return flush_; }
  // MAINTAINHEADERTIME: a PUT that changed no key still writes the header.
  void set_maintain_header_time(bool on) { maintain_time_ = on; }
  Status flush();  // FLUSH: header when dirty, then everything to disk
  Status join_transaction();
  void leave_transaction();
  // Re-reads every header and forgets cached pages (after a rollback).
  Status reload();
  Status file_size(uint64_t* size) { return data_.size(size); }
  uint16_t scramble_key() const { return key_; }

 private:
  friend class TableMaintenance;
  Status open_files(const std::string& path, const Schema& s, const OpenMode& m);
  Status read_header();
  Status write_header(bool stamp);
  Status open_key(int k, bool create);
  Status refresh_shared();
  Status wait_for_lock_bit();
  Status recover_lock();
  Status recount();
  Status write_slot(uint32_t recno, uint8_t status, uint32_t memo, const uint8_t* record);
  Status insert_keys(uint32_t recno, const uint8_t* record, int failed_upto = -1);
  Status adjust_bounds_after_delete(uint32_t recno);
  Status key_end_ops();
  void text_to_oem(uint8_t* rec) const;  // the stored text fields, 1250 to 852
  void to_disk(uint8_t* rec) const;
  void from_disk(uint8_t* rec) const;
  bool stamp_now();

  std::string path_;
  Schema schema_;
  Layout layout_;
  OpenMode mode_;
  Header header_;
  uint16_t key_ = 0;
  File data_;
  MemoFile memo_;
  std::vector<std::unique_ptr<KeyFile>> keys_;
  std::vector<std::unique_ptr<BTree>> trees_;
  std::vector<int> rebuild_;
  Mismatch mismatch_;
  UpdateLock update_;
  bool write_op_ = false;
  bool holds_lock_ = false;
  bool flush_ = true;
  bool header_dirty_ = false;
  bool in_tx_ = false;
  bool maintain_time_ = false;
  int dup_key_ = -1;
  std::vector<uint8_t> scratch_;
};

}  // namespace vel::dat
