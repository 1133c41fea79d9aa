#include "net/src/file_time.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "net/src/codes.h"
#include "net/src/errors.h"

namespace vel::net {

namespace {

bool Valid(const LocalTime& t) {
  return t.year >= 1601 && t.year <= 30827 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= 31 && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
         t.second >= 0 && t.second <= 59 && t.milliseconds >= 0 && t.milliseconds <= 999;
}

// The code of a failed open: a missing folder on the way is "path not found".
int OpenFailure(const char* path, int err) {
  if (err != ENOENT) return WinFromErrno(err);
  std::string folder = path;
  const std::size_t slash = folder.find_last_of('/');
  if (slash == std::string::npos) return kFileNotFound;
  folder.resize(slash == 0 ? 1 : slash);
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 ? kFileNotFound : kPathNotFound;
}

}  // namespace

int ReadWriteTime(const char* path, LocalTime* time) {
  if (path == nullptr) return kInvalidParameter;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return OpenFailure(path, errno);
  struct stat st {};
  const int rc = ::fstat(fd, &st);
  const int err = errno;
  ::close(fd);
  if (rc != 0) return WinFromErrno(err);
  tm local{};
  if (::localtime_r(&st.st_mtim.tv_sec, &local) == nullptr) return kInvalidParameter;
  *time = {local.tm_mday,   local.tm_mon + 1, local.tm_year + 1900,
           local.tm_hour,   local.tm_min,     local.tm_sec,
           static_cast<int>(st.st_mtim.tv_nsec / 1000000)};
  return kOk;
}

int WriteWriteTime(const char* path, const LocalTime& time) {
  if (path == nullptr || !Valid(time)) return kInvalidParameter;
  tm local{};
  local.tm_year = time.year - 1900;
  local.tm_mon = time.month - 1;
  local.tm_mday = time.day;
  local.tm_hour = time.hour;
  local.tm_min = time.minute;
  local.tm_sec = time.second;
  local.tm_isdst = -1;  // whatever daylight saving time says for that day
  const time_t seconds = ::mktime(&local);
  if (local.tm_mday != time.day) return kInvalidParameter;  // 31 April and the like
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return OpenFailure(path, errno);
  const timespec times[2] = {{0, UTIME_OMIT}, {seconds, time.milliseconds * 1000000L}};
  const int rc = ::futimens(fd, times);
  const int err = errno;
  ::close(fd);
  return rc == 0 ? kOk : WinFromErrno(err);
}

}  // namespace vel::net
