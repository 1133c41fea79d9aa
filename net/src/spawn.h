// Starting a program with fork and exec, and waiting for it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vel::net {

// Whom a started process runs as.
struct Identity {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

struct SpawnRequest {
  std::vector<std::string> argv;        // argv[0] is searched on PATH
  const std::vector<std::string>* env = nullptr;  // null: this process's environment
  std::string working_dir;              // empty: this process's
  bool set_nice = false;
  int nice_value = 0;                   // applied when it can be (raising needs root)
  bool show = false;                    // false: standard streams go to /dev/null
  const Identity* identity = nullptr;   // null: this process's user
};

// Starts the program. 0 and *pid, or the Windows code of the failure (2 when
// the program is not found, 5 when it may not be run, 3 for a missing
// working directory, 1314 when the user could not be switched).
int Spawn(const SpawnRequest& request, pid_t* pid);

// Priority type (1 idle, 2 normal, 3 high, 4 real-time; 0 counts as 2) to a
// nice value; false for any other type, which leaves the priority inherited.
bool NiceForPriority(int priority, int* nice_value);

// Waits as the wait flag and milliseconds say: flag 1 waits ms, or without
// limit for ms <= 0; another flag waits only a positive ms. True when the
// process ended, with *exit_code its exit status (128 + signal when killed).
// A process still running is reaped in the background when it ends, so that
// none is left behind as a zombie.
bool WaitForProcess(pid_t pid, int wait_flag, int ms, int* exit_code);

}  // namespace vel::net
