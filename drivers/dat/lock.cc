/*
 * Implements the update lock and the whole-file lock with fcntl open-file-description locks, plus
 * a millisecond sleep for the retry loop.
 */
#include "drivers/dat/lock.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace vel::dat {
namespace {

int set_lock(int fd, short type, off_t start, off_t len) {
  struct flock fl;
  // The zeroing matters because open-file-description locks require l_pid to be 0.
  memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  return fcntl(fd, F_OFD_SETLK, &fl);
}

}  // namespace

void sleep_ms(int ms) {
  struct timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  // nanosleep writes the time left back into ts, so a sleep that was interrupted resumes for the
  // remainder only.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

Status UpdateLock::acquire(int fd, bool write, int wait_ms) {
  // Dropping any lock already held first means each object holds at most one byte-0 lock; a
  // wait_ms of 0 still makes one attempt.
  release();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    if (set_lock(fd, write ? F_WRLCK : F_RDLCK, 0, 1) == 0) {
      fd_ = fd;
      return {};
    }
    if (errno != EAGAIN && errno != EACCES && errno != EINTR)
      return Status(kDriverError, std::string("DOS FILE LOCKING ERROR: ") + strerror(errno));
    if (std::chrono::steady_clock::now() >= deadline) return Status(kAccessDenied, "update lock");
    sleep_ms(1);
  }
}

void UpdateLock::release() {
  if (fd_ >= 0) set_lock(fd_, F_UNLCK, 0, 1);
  fd_ = -1;
}

bool try_lock_whole(int fd) { return set_lock(fd, F_WRLCK, 0, 0) == 0; }
void unlock_whole(int fd) { set_lock(fd, F_UNLCK, 0, 0); }

}  // namespace vel::dat
