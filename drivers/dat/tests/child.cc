/*
 * Runs a test body in a forked child and steps parent and child through two pipes, one each way,
 * each step being one byte written by one side and awaited by the other. After the fork each side
 * closes the pipe ends it does not use, so a wait sees end of file once the other side has exited.
 */
#include "drivers/dat/tests/child.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vel::dat::testing {

Child::Child(std::function<void(Child&)> body) {
  if (pipe(to_child_) != 0 || pipe(to_parent_) != 0) abort();
  pid_ = fork();
  if (pid_ < 0) abort();
  if (pid_ == 0) {
    close(to_child_[1]);
    close(to_parent_[0]);
    body(*this);
    _exit(0);
  }
  close(to_child_[0]);
  close(to_parent_[1]);
}

Child::~Child() {
  // pid_ is set to -1 by join and kill_now, so a child already reaped is not killed again.
  if (pid_ > 0) kill_now();
  close(to_child_[1]);
  close(to_parent_[0]);
}

bool Child::wait_byte(int fd) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    const int n = poll(&p, 1, kWaitSeconds * 1000);
    if (n < 0) continue;  // interrupted
    if (n == 0) return false;
    char c;
    // A read of 0 bytes means the writer's end is closed, which is reported as false like a
    // timeout.
    return read(fd, &c, 1) == 1;
  }
}

void Child::tell_child() {
  char c = 1;
  (void)!write(to_child_[1], &c, 1);
}
bool Child::wait_child() { return wait_byte(to_parent_[0]); }
void Child::tell_parent() {
  char c = 1;
  (void)!write(to_parent_[1], &c, 1);
}
bool Child::wait_parent() { return wait_byte(to_child_[0]); }

void Child::kill_now() {
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

int Child::join() {
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vel::dat::testing
