// A second program for the sharing tests: a forked child running a body of its own,
// with a pipe each way for the steps. The child opens its files itself after the
// fork, so its open file descriptions (and the locks on them) are another program's.
//
// A wait returns false when the other side is gone (its end of the pipe closed) or
// has not answered within the timeout, so a failing child fails the test instead of
// hanging it. Timeouts are generous: the steps must not depend on an idle machine.
#pragma once
#include <sys/types.h>

#include <functional>

namespace vel::dat::testing {

class Child {
 public:
  static constexpr int kWaitSeconds = 120;

  // Forks; the child runs `body` and exits with 0 (the body exits otherwise itself).
  explicit Child(std::function<void(Child&)> body);
  // Kills a child that is still running.
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Parent side.
  void tell_child();
  bool wait_child();
  // Child side.
  void tell_parent();
  bool wait_parent();

  void kill_now();
  // Waits for the child's end: its exit status, -1 when it did not exit normally.
  int join();

 private:
  static bool wait_byte(int fd);
  pid_t pid_ = -1;
  int to_child_[2] = {-1, -1};
  int to_parent_[2] = {-1, -1};
};

}  // namespace vel::dat::testing
