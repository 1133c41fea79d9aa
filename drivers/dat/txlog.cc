/*
 * Keeps an undo log for the program's one transaction. Each attached file gets a Hook whose
 * before_write and before_truncate call save(). On first use, save() registers the file; it then
 * appends the bytes about to be overwritten, each range followed by an 8-byte trailer, to the
 * transaction file. append() writes entries after the 8-byte header and only then rewrites the
 * header's length, so replay_transaction() sees complete entries only. commit() syncs the files
 * and deletes the transaction file and then the file logs; rollback() and recover() replay the
 * entries newest first to put back the old bytes and sizes.
 */
#include "drivers/dat/txlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

#include "drivers/dat/bytes.h"
#include "drivers/dat/format.h"
#include "drivers/dat/lock.h"
#include "drivers/dat/settings.h"

namespace vel::dat {
namespace {

// Position value that marks a trailer as a file registration rather than saved bytes;
// replay_transaction() separates the two kinds by it.
constexpr uint32_t kRegistration = 0xFFFFFFFF;
// The "VTR1" magic plus the 4-byte length of complete entries; entries start at this offset.
constexpr size_t kTrHeader = 8;
// Largest range saved under one trailer, since the trailer's length is 16 bits: 70000 bytes from 0
// are saved as 65535 at 0 and 4465 at 65535.
constexpr size_t kChunk = 0xFFFF;

// Absolute names are stored so that the transaction file and file log do not depend on the current
// directory; when realpath fails, the path is kept as given.
std::string full_path(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? std::string(buf) : p;
}

void trailer(std::string* out, uint32_t pos, uint16_t len, uint16_t no) {
  uint8_t t[8];
  put32(t, pos);
  put16(t + 4, len);
  put16(t + 6, no);
  out->append(reinterpret_cast<char*>(t), 8);
}

// Continues after short writes and retries on EINTR; false on any other error or when pwrite
// writes nothing.
bool write_all(int fd, const void* data, size_t n, off_t at) {
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = pwrite(fd, p, n, at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
    at += w;
  }
  return true;
}

}  // namespace

std::string log_path(const std::string& data_path) { return with_extension(data_path, ".LOG"); }

// Turns every write or truncation of an attached file into a save() before the file changes;
// is_data marks the table's first file, the only one that gets a file log.
class Transaction::Hook : public WriteHook {
 public:
  Hook(Transaction* t, File* f, bool data, std::string data_path)
      : tx(t), file(f), is_data(data), data_path(std::move(data_path)) {}
  Status before_write(File& f, uint64_t offset, size_t length) override {
    return tx->save(*this, offset, length, false);
  }
  // A truncation reaches save() as offset = new size with length 0.
  Status before_truncate(File& f, uint64_t size) override { return tx->save(*this, size, 0, true); }

  Transaction* tx;
  File* file;
  bool is_data;
  std::string data_path;
  // File numbers start at 1 because next_no_ begins at 0 and is incremented before use.
  uint16_t no = 0;  // 0 until registered
  // Size as the log knows it: set at registration, then moved by extending writes and truncations,
  // so bytes past it are never saved as old data.
  uint64_t size = 0;
};

// One attached table: the owner key, the files hooked for it, and the callback that makes it
// reload after a rollback.
struct Transaction::Member {
  const void* owner;
  std::vector<File*> files;
  std::function<void()> on_rollback;
};

Transaction& Transaction::instance() {
  static Transaction t;
  return t;
}

// Backslashes in the setting become slashes; an empty setting falls back to the program directory,
// and a slash is added before "<program>.TR$" when missing.
std::string Transaction::file_path() {
  std::string dir = driver_setting("V21", "VELTMP");
  for (char& c : dir)
    if (c == '\\') c = '/';
  if (dir.empty()) dir = program_directory();
  if (dir.back() != '/') dir += '/';
  return dir + program_name() + ".TR$";
}

// O_EXCL makes creation fail when a transaction file exists. A lock held on that file means
// another program's running transaction (kLogoutActive). No lock means the file is stale, so it is
// replayed, which deletes it, and the loop tries to create once more. A second failure ends with
// kLogoutActive.
Status Transaction::begin() {
  if (active()) return Status(kLogoutActive, path_);
  std::string path = file_path();
  if (path.size() >= PATH_MAX) return Status(kLogError, "File Name too Long");
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (!try_lock_whole(fd)) {
        ::close(fd);
        return Status(kLogError, "UNABLE TO START LOG");
      }
      uint8_t h[kTrHeader] = {'V', 'T', 'R', '1', 0, 0, 0, 0};
      // A file whose header could not be written is removed, so no half-made transaction file is
      // left behind.
      if (!write_all(fd, h, sizeof h, 0)) {
        ::close(fd);
        ::unlink(path.c_str());
        return Status(kLogError, "UNABLE TO START LOG");
      }
      fd_ = fd;
      path_ = path;
      length_ = 0;
      next_no_ = 0;
      return {};
    }
    if (errno != EEXIST) return Status(kLogError, "UNABLE TO START LOG: " + path);
    // A transaction file is there: another program's running transaction (56), or
    // one left by a program that stopped, which is rolled back now.
    int other = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (other < 0) return Status(kLogoutActive, path);
    // The lock succeeds only when no running program holds it, so success means the file was left
    // by a program that stopped.
    const bool stale = try_lock_whole(other);
    if (!stale) {
      ::close(other);
      return Status(kLogoutActive, path);
    }
    // The lock on `other` is kept until after the replay, so no other program can take the stale
    // file while it is being rolled back.
    Status st = replay_transaction(path);
    ::close(other);
    if (!st.ok()) return st;
  }
  return Status(kLogoutActive, path);
}

// Does nothing without a running transaction or when the owner is already attached. Each file is
// flushed before its hook is set, so that writes made before the transaction reach the file
// unlogged. Index 0 is the data file; null or closed files are skipped.
void Transaction::attach(const std::vector<File*>& files, const std::string& data_path,
                         const void* owner, std::function<void()> on_rollback) {
  if (!active() || has(owner)) return;
  auto m = std::make_unique<Member>();
  m->owner = owner;
  m->on_rollback = std::move(on_rollback);
  for (size_t i = 0; i < files.size(); ++i) {
    File* f = files[i];
    if (!f || !f->is_open()) continue;
    f->flush();
    auto h = std::make_unique<Hook>(this, f, i == 0, data_path);
    f->set_hook(h.get());
    hooks_.push_back(std::move(h));
    m->files.push_back(f);
  }
  members_.push_back(std::move(m));
}

// The Hook objects stay in hooks_ until finish() with their file pointer cleared. commit() then
// skips syncing them but still deletes the file log of a registered data file.
void Transaction::detach(const void* owner) {
  for (auto it = members_.begin(); it != members_.end(); ++it) {
    if ((*it)->owner != owner) continue;
    for (File* f : (*it)->files) {
      for (auto& h : hooks_)
        if (h->file == f) h->file = nullptr;
      f->set_hook(nullptr);
    }
    members_.erase(it);
    return;
  }
}

bool Transaction::has(const void* owner) const {
  for (const auto& m : members_)
    if (m->owner == owner) return true;
  return false;
}

// The bytes go after the complete entries, and the header length is rewritten afterwards; a stop
// between the two writes leaves the new bytes ignored. With length_ 100 and a 20-byte entry, the
// bytes go to offset 108 and the header then says 120.
Status Transaction::append(const std::string& bytes) {
  if (!write_all(fd_, bytes.data(), bytes.size(), static_cast<off_t>(kTrHeader + length_)))
    return Status(kLogError, "UNABLE TO START LOG");
  length_ += static_cast<uint32_t>(bytes.size());
  uint8_t len[4];
  put32(len, length_);
  if (!write_all(fd_, len, 4, 4)) return Status(kLogError, "UNABLE TO START LOG");
  return {};
}

// Takes the file's current size as the start for later saves and appends the registration: flag
// byte, full name, and a trailer holding the length of flag plus name. For the data file it also
// writes this transaction file's path into the file log, which recover() reads.
Status Transaction::register_file(Hook& h) {
  h.no = ++next_no_;
  uint64_t size = 0;
  DAT_TRY(h.file->size(&size));
  h.size = size;
  std::string name = full_path(h.file->path());
  std::string entry(1, h.is_data ? '\1' : '\0');
  entry += name;
  trailer(&entry, kRegistration, static_cast<uint16_t>(entry.size()), h.no);
  DAT_TRY(append(entry));
  if (!h.is_data) return {};
  // The file log names the transaction file.
  const std::string log = log_path(full_path(h.data_path));
  int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Status(kLogError, "UNABLE TO START LOG: " + log);
  const bool ok = write_all(fd, path_.data(), path_.size(), 0);
  ::close(fd);
  return ok ? Status{} : Status(kLogError, "UNABLE TO START LOG: " + log);
}

// Only the part of a write below the logged size has old bytes to save; growth past it gets a
// zero-length trailer at the old size, which replay turns into a truncation. With a logged size of
// 1000, a 200-byte write at 900 saves 900..1000, adds trailer (1000, 0), and the size becomes
// 1100. A later truncation to 500 saves 500..1100, and the size becomes 500.
Status Transaction::save(Hook& h, uint64_t offset, size_t length, bool truncation) {
  if (!active()) return {};
  if (h.no == 0) DAT_TRY(register_file(h));
  std::string out;
  auto save_range = [&](uint64_t from, uint64_t to) -> Status {
    for (uint64_t at = from; at < to; at += kChunk) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, to - at));
      std::string bytes(n, '\0');
      DAT_TRY(h.file->read(at, bytes.data(), n));
      out += bytes;
      trailer(&out, static_cast<uint32_t>(at), static_cast<uint16_t>(n), h.no);
    }
    return {};
  };
  if (truncation) {
    if (offset < h.size) DAT_TRY(save_range(offset, h.size));
    h.size = offset;
  } else {
    if (offset < h.size) DAT_TRY(save_range(offset, std::min<uint64_t>(h.size, offset + length)));
    if (offset + length > h.size) {
      trailer(&out, static_cast<uint32_t>(h.size), 0, h.no);
      h.size = offset + length;
    }
  }
  // All entries for one write go in a single append, so the header length covers all of them or
  // none.
  return out.empty() ? Status{} : append(out);
}

// Closing the descriptor releases the transaction file's lock, and active() is false afterwards;
// the file itself is not deleted here.
void Transaction::finish() {
  for (auto& m : members_)
    for (File* f : m->files) f->set_hook(nullptr);
  members_.clear();
  hooks_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_.clear();
}

// A failed sync is kept as the result (the first one only), but the commit still goes ahead.
Status Transaction::commit() {
  if (!active()) return {};
  Status st;
  for (auto& h : hooks_)
    if (h->no && h->file && h->file->is_open()) {
      Status s = h->file->sync();
      if (st.ok()) st = s;
    }
  // Deleting the transaction file is the commit point; the file logs go after it.
  ::unlink(path_.c_str());
  for (auto& h : hooks_)
    if (h->no && h->is_data) ::unlink(log_path(full_path(h->data_path)).c_str());
  finish();
  return st;
}

// Buffered writes are flushed through the hooks first, so their old bytes are logged before
// replay. The callbacks are copied before finish() clears members_ and are run after it, when no
// hook is active.
Status Transaction::rollback() {
  if (!active()) return {};
  for (auto& h : hooks_)
    if (h->file && h->file->is_open()) h->file->flush();
  Status st = replay_transaction(path_);
  std::vector<std::function<void()>> reload;
  for (auto& m : members_) reload.push_back(m->on_rollback);
  finish();
  for (auto& r : reload)
    if (r) r();
  return st;
}

// Reads the length of complete entries and walks the trailers from the end. Registrations map file
// numbers to names and the data-file flag; the other entries are saved ranges. It opens every
// registered file, then applies the ranges newest first: length 0 truncates to pos, otherwise the
// saved bytes are written back at pos. Only when every step succeeds are the files synced and the
// transaction file and data-file logs deleted. A missing transaction file means there is nothing
// to roll back.
Status replay_transaction(const std::string& tr_path) {
  int fd = ::open(tr_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Status{} : Status(kRollbackFailed, tr_path);
  std::string log;
  uint8_t h[kTrHeader];
  uint32_t length = 0;
  struct stat sb;
  if (fstat(fd, &sb) != 0) {
    ::close(fd);
    return Status(kRollbackFailed, tr_path);
  }
  // Without the "VTR1" magic or a full header, length stays 0: nothing is replayed, but the file
  // is still deleted.
  if (pread(fd, h, sizeof h, 0) == static_cast<ssize_t>(sizeof h) && memcmp(h, "VTR1", 4) == 0)
    length = get32(h + 4);
  // The length is written after each complete entry, so the file always holds it: a
  // file shorter than that is damaged, and kept for a person to look at.
  if (length > static_cast<uint64_t>(sb.st_size) - std::min<uint64_t>(sb.st_size, kTrHeader)) {
    ::close(fd);
    return Status(kRollbackFailed, tr_path + ": damaged");
  }
  log.resize(length);
  const bool read_all = !length || pread(fd, log.data(), length, kTrHeader) == static_cast<ssize_t>(length);
  ::close(fd);
  if (!read_all) return Status(kRollbackFailed, tr_path);
  // Walk the entries backwards.
  struct Entry { uint32_t pos; uint16_t len; uint16_t no; size_t at; };
  std::vector<Entry> entries;
  std::map<uint16_t, std::pair<std::string, bool>> files;
  // Each step reads the trailer ending at `end` and moves `end` to the start of that entry's
  // bytes. A 12-byte registration at the start of a 20-byte log has its trailer at 12..20 and its
  // bytes at 0..12, leaving end 0.
  for (size_t end = log.size(); end >= 8;) {
    const auto* t = reinterpret_cast<const uint8_t*>(log.data() + end - 8);
    Entry e{get32(t), get16(t + 4), get16(t + 6), 0};
    if (e.len > end - 8) return Status(kRollbackFailed, tr_path);
    e.at = end - 8 - e.len;
    if (e.pos == kRegistration) {
      if (e.len < 1) return Status(kRollbackFailed, tr_path);
      files[e.no] = {log.substr(e.at + 1, e.len - 1), log[e.at] == '\1'};
    } else {
      entries.push_back(e);
    }
    end = e.at;
  }
  std::map<uint16_t, int> fds;
  Status st;
  // Every file is opened before any change, so a file that cannot be opened stops the replay
  // before anything is altered.
  for (auto& [no, f] : files) {
    int ffd = ::open(f.first.c_str(), O_RDWR | O_CLOEXEC);
    if (ffd < 0) {
      st = Status(kRollbackFailed, f.first);
      break;
    }
    fds[no] = ffd;
  }
  if (st.ok()) {
    // Because of the backward walk, where one position was saved several times, the oldest bytes
    // are written last and remain.
    for (const Entry& e : entries) {  // already newest first
      auto it = fds.find(e.no);
      if (it == fds.end()) {
        st = Status(kRollbackFailed, tr_path);
        break;
      }
      const bool ok = e.len == 0 ? ftruncate(it->second, e.pos) == 0
                                 : write_all(it->second, log.data() + e.at, e.len, e.pos);
      if (!ok) {
        st = Status(kRollbackFailed, files[e.no].first);
        break;
      }
    }
  }
  // Files are synced only after complete success; on failure the transaction file is kept for a
  // later attempt.
  for (auto& [no, ffd] : fds) {
    if (st.ok()) fdatasync(ffd);
    ::close(ffd);
  }
  if (!st.ok()) return st;
  ::unlink(tr_path.c_str());
  for (auto& [no, f] : files)
    if (f.second) ::unlink(log_path(f.first).c_str());
  return {};
}

// The file log holds the transaction file's path. With no log there is nothing to do. An empty log
// or a missing transaction file means a commit, and the log is removed. A transaction file still
// locked by its program is left alone; otherwise it is replayed.
Status recover(const std::string& data_path, bool* recovered) {
  *recovered = false;
  const std::string log = log_path(full_path(data_path));
  int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buf[PATH_MAX];
  // At most PATH_MAX - 1 bytes are read, since the log holds only a path.
  ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  ::close(fd);
  const std::string tr = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  int tfd = tr.empty() ? -1 : ::open(tr.c_str(), O_RDWR | O_CLOEXEC);
  if (tfd < 0) {
    // The transaction file is gone: the transaction was committed.
    ::unlink(log.c_str());
    return {};
  }
  const bool stale = try_lock_whole(tfd);
  if (!stale) {
    ::close(tfd);
    return {};  // its program is still running the transaction
  }
  Status st = replay_transaction(tr);
  ::close(tfd);
  *recovered = st.ok();
  return st;
}

}  // namespace vel::dat
