// One open file of a table (data, key, memo, transaction): positioned reads and
// writes that either complete or fail with a status, an optional write-back buffer
// for runs of appended bytes, and a hook that sees every write and truncation before
// it reaches the file (the transaction log saves the bytes it will overwrite).
//
// Errors: 2/3 missing file or path, 5 access denied, 4 too many open files,
// 90 any other system failure (the system's message in the detail). A read past the
// end of the file returns kShortRead so that callers can report damaged files (36,
// 46) rather than an I/O error.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/dat/status.h"

namespace vel::dat {

class File;

// Sees writes before they happen; a failure stops the write.
class WriteHook {
 public:
  virtual ~WriteHook() = default;
  virtual Status before_write(File& f, uint64_t offset, size_t length) = 0;
  virtual Status before_truncate(File& f, uint64_t new_size) = 0;
};

constexpr int kShortRead = -2;

class File {
 public:
  File() = default;
  ~File() { close(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file (read-only or read-write). A name written with "\" is read
  // with "/"; when no file of the exact name exists, one whose name differs only in
  // case in the same directory is used (files copied from Windows).
  Status open(const std::string& path, bool writable);
  // Creates the file, or truncates an existing one.
  Status create(const std::string& path);
  Status close();
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  bool writable() const { return writable_; }

  // Exactly `length` bytes at `offset`; kShortRead when the file ends before.
  Status read(uint64_t offset, void* data, size_t length);
  Status write(uint64_t offset, const void* data, size_t length);
  Status truncate(uint64_t size);
  Status size(uint64_t* out);
  // Writes the buffer out (no sync).
  Status flush();
  // Writes the buffer out and asks the system to put the file on disk.
  Status sync();

  // Appended runs are kept in a 64 KiB buffer until flush() (STREAM mode). Off by
  // default; turning it off flushes.
  Status set_buffered(bool on);
  void set_hook(WriteHook* hook) { hook_ = hook; }
  WriteHook* hook() const { return hook_; }

 private:
  Status write_direct(uint64_t offset, const void* data, size_t length);

  int fd_ = -1;
  bool writable_ = false;
  std::string path_;
  WriteHook* hook_ = nullptr;
  bool buffered_ = false;
  uint64_t buf_offset_ = 0;
  std::vector<uint8_t> buf_;
};

// The name as the system should see it: "\" turned into "/", and, when no file of the
// exact name exists, the name of an existing file that differs only in case.
std::string resolve_path(const std::string& name);
bool file_exists(const std::string& path);
// A status for the current errno.
Status errno_status(const std::string& what);

}  // namespace vel::dat
