/*
 * Writes a file whole through a temporary beside it. `write_whole_file` creates a uniquely named
 * file with exclusive create, writes every byte through `write_all`, syncs it to disk, closes it
 * and renames it over the target. After any failure the temporary is unlinked, and `*error` gets
 * the path with the system's reason. `temporary_name` forms the names from the target's folder,
 * its base name, the pid and a process-wide counter.
 */
#include "modules/payorders/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pendra {
namespace {

std::string system_error(const std::string& what, const std::string& path) {
  // `errno` must still hold the failing call's value, so this is called right after that call.
  return what + " " + path + ": " + std::strerror(errno);
}

// A name beside `path` that no other writer of this process or another one uses.
std::string temporary_name(const std::string& path) {
  // Atomic, so threads of one process never draw the same number; the pid keeps processes apart.
  static std::atomic<unsigned> counter{0};
  const size_t slash = path.rfind('/');
  // For "/out/virmani.txt" with pid 1234 and counter 0, the name is
  // "/out/.virmani.txt.1234.0.tmp". A path without a slash stays in the current folder.
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + base + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".tmp";
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A short write loops on with the rest. EINTR retries, and a result of 0 ends the loop as a
    // failure rather than spinning.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool write_whole_file(const std::string& path, std::string_view bytes, std::string* error) {
  // Refused before anything is created, so no temporary file can be left behind.
  if (path.empty() || path.back() == '/') {
    *error = "neispravno ime datoteke \"" + path + "\"";
    return false;
  }
  std::string tmp;
  int fd = -1;
  // Only EEXIST moves on to a new name; any other error stops at once. After 100 taken names,
  // creation fails.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = temporary_name(path);
    // O_EXCL fails on an existing name instead of opening another writer's file. The 0666 mode is
    // reduced by the umask.
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = system_error("datoteka ne moze da se napravi:", path);
    return false;
  }
  bool ok = write_all(fd, bytes);
  if (!ok) *error = system_error("datoteka ne moze da se upise:", path);
  // The sync comes before the rename, so the name never points at data not yet on disk.
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    *error = system_error("datoteka ne moze da se upise:", path);
  }
  // A close error is recorded only when nothing failed before, so the first reason is kept.
  if (::close(fd) != 0 && ok) {
    ok = false;
    *error = system_error("datoteka ne moze da se upise:", path);
  }
  // On one file system the rename replaces the target in one step. A folder under the target name
  // makes it fail.
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    *error = system_error("datoteka ne moze da se zameni:", path);
  }
  // Only on failure: after a successful rename the temporary name no longer exists.
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

}  // namespace pendra
