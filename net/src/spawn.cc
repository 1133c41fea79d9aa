/*
 * Starts a program with fork and execvpe and lets the parent learn whether the child got as far as
 * exec. A close-on-exec pipe carries a (step, errno) pair from the child when switching user,
 * changing directory or exec fails. End of file on it instead means the exec happened.
 * WaitForProcess then waits with or without a limit, and a child not waited out is handed to a
 * detached thread that reaps it.
 */
#include "net/src/spawn.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "net/src/codes.h"
#include "net/src/errors.h"

extern char** environ;

namespace vel::net {

namespace {

std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (const auto& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// The step of the child that failed, reported with its errno.
enum Step : int { kSwitchUser = 1, kChangeDir = 2, kExec = 3 };

// Reports the failed step to the parent through the pipe and ends the child.
[[noreturn]] void ChildFail(int pipe_fd, Step step, int err) {
  // The parent reads this pair rather than the exit status 127.
  const int report[2] = {step, err};
  (void)!::write(pipe_fd, report, sizeof report);
  ::_exit(127);
}

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void RunChild(const SpawnRequest& r, char* const* argv, char* const* envp,
                           int pipe_fd) {
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Hidden children get /dev/null as stdin, stdout and stderr; shown ones keep the parent's.
  if (!r.show) {
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      ::dup2(null_fd, 0);
      ::dup2(null_fd, 1);
      ::dup2(null_fd, 2);
      // Kept open when open returned 0, 1 or 2, since it is then one of the standard descriptors.
      if (null_fd > 2) ::close(null_fd);
    }
  }
  // Priority first: raising it needs the privileges that switching user drops.
  if (r.set_nice) ::setpriority(PRIO_PROCESS, 0, r.nice_value);
  if (r.identity != nullptr) {
    const Identity& id = *r.identity;
    // Groups and gid must be set while still privileged; after setuid the process can no longer
    // change them.
    if (::setgroups(id.groups.size(), id.groups.data()) != 0 || ::setgid(id.gid) != 0 ||
        ::setuid(id.uid) != 0)
      ChildFail(pipe_fd, kSwitchUser, errno);
  }
  // Runs after the switch, so the directory is entered with the new user's rights.
  if (!r.working_dir.empty() && ::chdir(r.working_dir.c_str()) != 0)
    ChildFail(pipe_fd, kChangeDir, errno);
  ::execvpe(argv[0], argv, envp);
  // Reached only when execvpe failed.
  ChildFail(pipe_fd, kExec, errno);
}

int ProcessFailure(int step, int err) {
  if (step == kSwitchUser) return kPrivilegeNotHeld;
  // A missing working directory maps to kPathNotFound; any other chdir or exec error goes through
  // WinFromErrno.
  if (step == kChangeDir && err == ENOENT) return kPathNotFound;
  return WinFromErrno(err);
}

// Waits up to limit_ms (-1: no limit) for pid to end.
bool WaitPid(pid_t pid, int limit_ms, int* status) {
  if (limit_ms < 0) {
    while (::waitpid(pid, status, 0) < 0)
      if (errno != EINTR) return false;
    return true;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  // A pidfd lets poll sleep until the child ends; without one the loop checks waitpid every 10 ms.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  for (;;) {
    const pid_t done = ::waitpid(pid, status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) {
      if (pidfd >= 0) ::close(pidfd);
      return done == pid;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    // Deadline passed with the child still running; limit 0 ends here after a single check.
    if (left <= 0) break;
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 10)));
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  return false;
}

void ReapLater(pid_t pid) {
  // The detached thread waits on so that the child does not stay a zombie once it ends.
  std::thread([pid] {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

int Spawn(const SpawnRequest& request, pid_t* pid) {
  if (request.argv.empty()) return kInvalidParameter;
  std::vector<char*> argv = Pointers(request.argv);
  std::vector<char*> envp;
  if (request.env != nullptr) envp = Pointers(*request.env);
  // Without an explicit environment the child gets this process's environ.
  char* const* env = request.env != nullptr ? envp.data() : environ;
  int fds[2];
  // The write end closes by itself at a successful exec, which gives the parent end of file.
  if (::pipe2(fds, O_CLOEXEC) != 0) return WinFromErrno(errno);
  const pid_t child = ::fork();
  if (child < 0) {
    const int err = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return WinFromErrno(err);
  }
  if (child == 0) {
    ::close(fds[0]);
    RunChild(request, argv.data(), env, fds[1]);
  }
  ::close(fds[1]);
  // The pipe closes on a successful exec; otherwise the child sends its errno.
  int report[2] = {0, 0};
  ssize_t got;
  do {
    got = ::read(fds[0], report, sizeof report);
  } while (got < 0 && errno == EINTR);
  ::close(fds[0]);
  // A full report means the child failed before exec; it is reaped here and *pid is left unset.
  if (got == sizeof report) {
    int status;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return ProcessFailure(report[0], report[1]);
  }
  *pid = child;
  return kOk;
}

bool NiceForPriority(int priority, int* nice_value) {
  // 0 counts as 2; e.g. 1 gives nice 19 and 4 gives -20, while other values leave the nice value
  // alone.
  switch (priority == 0 ? 2 : priority) {
    case 1: *nice_value = 19; return true;
    case 2: *nice_value = 0; return true;
    case 3: *nice_value = -10; return true;
    case 4: *nice_value = -20; return true;
    default: return false;
  }
}

bool WaitForProcess(pid_t pid, int wait_flag, int ms, int* exit_code) {
  int limit = 0;
  // wait_flag 1 waits ms, or without limit when ms <= 0; otherwise a positive ms is still waited,
  // and anything else gives limit 0, a single check.
  if (wait_flag == 1) limit = ms > 0 ? ms : -1;
  else if (ms > 0) limit = ms;
  int status = 0;
  if (!WaitPid(pid, limit, &status)) {
    ReapLater(pid);
    return false;
  }
  *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

}  // namespace vel::net
