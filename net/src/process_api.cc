// Exports that start processes and check credentials.
#include <unistd.h>

#include <cstring>
#include <string>

#include "net/porthol.h"
#include "net/src/accounts.h"
#include "net/src/cmdline.h"
#include "net/src/codes.h"
#include "net/src/errors.h"
#include "net/src/pam_check.h"
#include "net/src/spawn.h"

using namespace vel::net;

namespace {

std::string Text(const char* s) { return s ? s : ""; }

// How a process is to be started, gathered from the exports' arguments.
struct Launch {
  const char* command_line;
  int wait, show, ms;
  const char* working_dir;
  int priority;
};

// Starts and waits as the arguments say. Returns the process id, or 0 with
// the failure recorded as the last error.
int Run(const Launch& l, const Account* account, const std::vector<std::string>* env) {
  SpawnRequest req;
  if (l.command_line == nullptr || !SplitCommandLine(l.command_line, &req.argv)) {
    Record(kInvalidParameter);
    return 0;
  }
  req.working_dir = Text(l.working_dir);
  req.set_nice = NiceForPriority(l.priority, &req.nice_value);
  req.show = l.show == 1;
  req.env = env;
  // Switching user only when it is another one: that needs root.
  if (account != nullptr && account->identity.uid != ::geteuid()) {
    if (::geteuid() != 0) {
      Record(kPrivilegeNotHeld);
      return 0;
    }
    req.identity = &account->identity;
  }
  pid_t pid = 0;
  if (int rc = Spawn(req, &pid); rc != kOk) {
    Record(rc);
    return 0;
  }
  int exit_code = 0;
  const bool ended = WaitForProcess(pid, l.wait, l.ms, &exit_code);
  // The routed runner reports through its exit code.
  if (std::strstr(l.command_line, "Rundock.exe /routed") != nullptr) return ended ? exit_code : 0;
  return static_cast<int>(pid);
}

}  // namespace

extern "C" {

int StartProcess(char* command_line, int wait, int show, int ms, const char* window_station,
                 const char* desktop, const char* working_dir, int priority) {
  // Window stations and desktops have no counterpart here: accepted, no effect.
  (void)window_station;
  (void)desktop;
  return Run({command_line, wait, show, ms, working_dir, priority}, nullptr, nullptr);
}

int GetUserToken(const char* user, const char* password, const char* domain) {
  (void)domain;  // local accounts only
  return Record(CheckCredentials(Text(user), Text(password)));
}

int StartProcessAsUser(const char* user, const char* password, const char* domain,
                       const char* command_line, int wait, int show, int ms,
                       const char* working_dir, int priority) {
  (void)domain;
  Account account;
  if (!FindAccount(Text(user), &account)) {
    Record(kLogonFailure);
    return 0;
  }
  if (account.identity.uid != ::geteuid() && ::geteuid() != 0) {
    Record(kPrivilegeNotHeld);
    return 0;
  }
  if (int rc = CheckCredentials(account.name, Text(password)); rc != kOk) {
    Record(rc);
    return 0;
  }
  // The caller's environment, as a logon with the caller's environment does.
  return Run({command_line, wait, show, ms, working_dir, priority}, &account, nullptr);
}

int StartProcessInSession(const char* user, const char* password, const char* domain,
                          int session_id, const char* command_line, int wait, int show, int ms,
                          const char* working_dir, int priority) {
  (void)domain;
  std::string name = Text(user);
  if (session_id != 0) {
    // The user logged on to that session; no password is needed for it.
    if (!FindSessionUser(session_id, &name)) return Record(kNoToken);
  }
  Account account;
  if (!FindAccount(name, &account)) return Record(kLogonFailure);
  if (account.identity.uid != ::geteuid() && ::geteuid() != 0) return Record(kPrivilegeNotHeld);
  if (session_id == 0) {
    if (int rc = CheckCredentials(account.name, Text(password)); rc != kOk) return Record(rc);
  }
  const std::vector<std::string> env = LoginEnvironment(account);
  return Run({command_line, wait, show, ms, working_dir, priority}, &account, &env);
}

}  // extern "C"
