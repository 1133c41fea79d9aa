// Locks between programs.
//
// The update lock is a lock on byte 0 of the data file taken with open-file-
// description locks (fcntl F_OFD_SETLK), so that it belongs to the open file, not to
// the process: two tables of one program that open the same file exclude each other
// like two programs do, and a program that stops loses its locks with its files.
// Writers take it exclusively; readers in shared mode take it shared, so that a
// reader never sees a write half done and readers do not wait for one another.
// A refused lock is retried every millisecond for up to one second, then the answer
// is 5. Any other failure of the system is 90 ("DOS FILE LOCKING ERROR").
#pragma once
#include "drivers/dat/status.h"

namespace vel::dat {

class UpdateLock {
 public:
  // Takes the lock on `fd` (exclusive for `write`), waiting up to `wait_ms`.
  Status acquire(int fd, bool write, int wait_ms = 1000);
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Tries once to lock a whole file exclusively (the transaction file's owner holds
// such a lock while its transaction runs). True when the lock was granted (and is
// kept on fd until it is closed or unlock_whole() is called).
bool try_lock_whole(int fd);
void unlock_whole(int fd);

// Sleeps for the given milliseconds.
void sleep_ms(int ms);

}  // namespace vel::dat
