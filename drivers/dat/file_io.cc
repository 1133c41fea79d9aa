/*
 * Wraps one file descriptor with positioned reads and writes that loop until every byte is moved,
 * and turns errno into driver statuses. A write goes through the hook when one is set: the buffer
 * is flushed, the hook is called, then the bytes are written directly. Otherwise it goes straight
 * to the file when buffering is off or the write is large, or into one contiguous buffer that
 * grows by appends. Overlapping reads, truncate, sync and close flush that buffer first, and
 * size() counts buffered bytes past the file's end.
 */
#include "drivers/dat/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/core/error.h"

namespace vel::dat {
namespace {
// Writes of this length or more bypass the buffer, and the buffer never grows past it.
constexpr size_t kBufferLimit = 64 * 1024;
}

Status errno_status(const std::string& what) {
  const int e = errno;
  std::string text = what + ": " + strerror(e);
  switch (e) {
    case ENOENT: return Status(kFileNotFound, text);
    case ENOTDIR: return Status(kPathNotFound, text);
    case EACCES:
    case EPERM:
    case EROFS: return Status(kAccessDenied, text);
    case EMFILE:
    case ENFILE: return Status(kTooManyFiles, text);
    default: return Status(kDriverError, text);
  }
}

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string resolve_path(const std::string& name) {
  std::string path = name;
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty() || file_exists(path)) return path;
  size_t slash = path.find_last_of('/');
  // A name directly under the root ("/F.DAT", slash at 0) searches "/" rather than an empty
  // directory name.
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* d = opendir(dir.c_str());
  if (!d) return path;
  std::string found;
  while (dirent* e = readdir(d)) {
    // The first case-insensitive match in directory order wins: with "data/f.dat" missing, an
    // entry "F.DAT" gives "data/F.DAT".
    if (strcasecmp(e->d_name, base.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  if (found.empty()) return path;
  return slash == std::string::npos ? found : path.substr(0, slash + 1) + found;
}

Status File::open(const std::string& path, bool writable) {
  close();
  path_ = resolve_path(path);
  fd_ = ::open(path_.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd_ < 0) return errno_status(path_);
  writable_ = writable;
  return {};
}

Status File::create(const std::string& path) {
  close();
  path_ = path;
  for (char& c : path_)
    if (c == '\\') c = '/';
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) return errno_status(path_);
  writable_ = true;
  return {};
}

Status File::close() {
  Status st;
  if (fd_ >= 0) {
    st = flush();
    ::close(fd_);
  }
  fd_ = -1;
  buf_.clear();
  hook_ = nullptr;
  return st;
}

Status File::read(uint64_t offset, void* data, size_t length) {
  // Only a buffer overlapping the requested range is written out first, so pread sees those bytes;
  // a buffer elsewhere stays pending.
  if (!buf_.empty() && offset < buf_offset_ + buf_.size() && offset + length > buf_offset_)
    DAT_TRY(flush());
  auto* p = static_cast<uint8_t*>(data);
  size_t done = 0;
  while (done < length) {
    ssize_t n = ::pread(fd_, p + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_status(path_);
    }
    if (n == 0) return Status(kShortRead, path_);
    done += static_cast<size_t>(n);
  }
  return {};
}

Status File::write_direct(uint64_t offset, const void* data, size_t length) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < length) {
    ssize_t n = ::pwrite(fd_, p + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_status(path_);
    }
    done += static_cast<size_t>(n);
  }
  return {};
}

Status File::write(uint64_t offset, const void* data, size_t length) {
  if (!writable_) return Status(kAccessDenied, path_);
  if (length == 0) return {};
  if (hook_) {
    // Buffered bytes reach the file before the hook runs, so the file it inspects already holds
    // them.
    DAT_TRY(flush());
    DAT_TRY(hook_->before_write(*this, offset, length));
    return write_direct(offset, data, length);
  }
  if (!buffered_ || length >= kBufferLimit) {
    DAT_TRY(flush());
    return write_direct(offset, data, length);
  }
  const uint64_t end = buf_offset_ + buf_.size();
  // Bytes wholly inside the buffered range overwrite it in place: with 200 bytes buffered at 1000,
  // a 50-byte write at 1100 lands at buffer index 100.
  if (!buf_.empty() && offset >= buf_offset_ && offset + length <= end) {
    memcpy(buf_.data() + (offset - buf_offset_), data, length);
    return {};
  }
  // A write that is neither inside the buffer nor continuing at its end, or that would pass 64
  // KiB, writes the old buffer out and starts a new one at offset; an empty buffer simply takes
  // the new offset.
  if (buf_.empty() || offset != end || buf_.size() + length > kBufferLimit) {
    DAT_TRY(flush());
    buf_offset_ = offset;
  }
  const auto* p = static_cast<const uint8_t*>(data);
  buf_.insert(buf_.end(), p, p + length);
  return {};
}

Status File::flush() {
  if (buf_.empty()) return {};
  Status st = write_direct(buf_offset_, buf_.data(), buf_.size());
  buf_.clear();
  return st;
}

Status File::truncate(uint64_t size) {
  DAT_TRY(flush());
  if (hook_) DAT_TRY(hook_->before_truncate(*this, size));
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return errno_status(path_);
  return {};
}

Status File::size(uint64_t* out) {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return errno_status(path_);
  uint64_t n = static_cast<uint64_t>(st.st_size);
  // Buffered appends may lie past the file's current end, so the larger end is reported.
  if (!buf_.empty()) n = std::max<uint64_t>(n, buf_offset_ + buf_.size());
  *out = n;
  return {};
}

Status File::sync() {
  DAT_TRY(flush());
  if (writable_ && ::fdatasync(fd_) != 0) return errno_status(path_);
  return {};
}

Status File::set_buffered(bool on) {
  buffered_ = on;
  return on ? Status{} : flush();
}

}  // namespace vel::dat
