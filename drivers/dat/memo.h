// The memo file (.MEM): a 6-byte header (signature 0x334D, first free block) and
// 256-byte blocks numbered from 1 (block b at offset b * 256 - 250), each a 4-byte
// next-block link and 252 bytes of text. A record's memo is a chain of blocks holding
// its clipped text (trailing blanks, or NULs for a binary memo, removed); freed chains
// are put in front of the free chain.
//
// Damage is reported, never followed blindly: a block number outside the file, a
// chain longer than the memo can be, or a chain that returns to a block it passed is
// error 36 ("memo" in the detail).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "drivers/dat/file_io.h"
#include "drivers/dat/status.h"

namespace vel::dat {

// CRC-16, reflected polynomial 0xA001, start value 0: tells whether a memo changed.
uint16_t crc16(const void* data, size_t size);

class MemoFile {
 public:
  Status create(const std::string& path);
  Status open(const std::string& path, bool writable);
  Status close() { return file_.close(); }
  bool is_open() const { return file_.is_open(); }
  File& file() { return file_; }
  // Encrypted files scramble the 252 text bytes of each block.
  void set_scramble(bool on, uint16_t key) {
    scramble_ = on;
    key_ = key;
  }

  // Reads the memo of `size` bytes starting at `first` (0: empty) into out: the text,
  // then blanks (a binary memo: NULs).
  Status read(uint32_t first, char* out, size_t size, bool binary);
  // Stores the clipped text as a new chain; *first gets its first block (0 when the
  // text is empty).
  Status write(const char* text, size_t size, bool binary, uint32_t* first);
  // Puts a chain in front of the free chain.
  Status release(uint32_t first);
  // Empties the file: the header alone, no free blocks.
  Status reset();
  // Re-reads the header (shared mode).
  Status refresh();
  uint32_t free_head() const { return free_head_; }
  uint32_t blocks() const { return blocks_; }

 private:
  Status write_header();
  Status check_block(uint32_t b) const;
  Status damaged() const { return Status(kInvalidDataFile, "memo " + file_.path()); }

  File file_;
  uint32_t free_head_ = 0;
  uint32_t blocks_ = 0;  // blocks the file holds
  bool scramble_ = false;
  uint16_t key_ = 0;
};

}  // namespace vel::dat
