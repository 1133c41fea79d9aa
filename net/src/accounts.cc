/*
 * Looks up local accounts through the reentrant user database calls, builds the environment list
 * for starting a program as such an account, and finds which user owns a numbered login session.
 * FindAccount fills an Account, whose home, name, shell and uid then feed LoginEnvironment.
 * FindSessionUser asks the systemd session file first and falls back to the utmp login records,
 * opening and closing the utmp read position itself.
 */
#include "net/src/accounts.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <utmp.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace vel::net {

bool FindAccount(const std::string& name, Account* account) {
  if (name.empty()) return false;
  passwd pw{};
  passwd* found = nullptr;
  // The strings pw points to live in buf, so they are copied into account before buf is freed.
  std::vector<char> buf(16384);
  if (::getpwnam_r(name.c_str(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr)
    return false;
  account->name = pw.pw_name;
  account->home = pw.pw_dir ? pw.pw_dir : "/";
  // A missing or empty shell falls back to /bin/sh, so SHELL= never ends up empty.
  account->shell = pw.pw_shell && *pw.pw_shell ? pw.pw_shell : "/bin/sh";
  account->identity.uid = pw.pw_uid;
  account->identity.gid = pw.pw_gid;
  int count = 32;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  // With more than 32 groups getgrouplist returns -1 and sets count to the number needed; the
  // second call fills the enlarged vector.
  if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    ::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count);
  }
  // Trims to the real count, e.g. a user in 3 groups keeps 3 of the 32 slots.
  groups.resize(static_cast<std::size_t>(count));
  account->identity.groups = groups;
  return true;
}

std::vector<std::string> LoginEnvironment(const Account& account) {
  std::vector<std::string> env = {
      "HOME=" + account.home, "USER=" + account.name, "LOGNAME=" + account.name,
      "SHELL=" + account.shell, "PATH=/usr/local/bin:/usr/bin:/bin"};
  // Added only when the directory exists, e.g. /run/user/1000 for uid 1000.
  const std::string runtime = "/run/user/" + std::to_string(account.identity.uid);
  struct stat st {};
  if (::stat(runtime.c_str(), &st) == 0) env.push_back("XDG_RUNTIME_DIR=" + runtime);
  for (const char* name : {"LANG", "LC_ALL", "TZ"})
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  return env;
}

namespace {

bool FromLoginManager(int session_id, std::string* user) {
  std::ifstream in("/run/systemd/sessions/" + std::to_string(session_id));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("USER=", 0) == 0 && line.size() > 5) {
      *user = line.substr(5);
      return true;
    }
  return false;
}

bool FromLoginRecords(int session_id, std::string* user) {
  ::setutent();
  utmp entry{};
  utmp* rec = nullptr;
  bool found = false;
  while (!found && ::getutent_r(&entry, &rec) == 0) {
    if (rec->ut_type == USER_PROCESS && rec->ut_session == session_id) {
      *user = std::string(rec->ut_user, ::strnlen(rec->ut_user, sizeof rec->ut_user));
      // A matching record with an empty name does not stop the scan.
      found = !user->empty();
    }
  }
  ::endutent();
  return found;
}

}  // namespace

bool FindSessionUser(int session_id, std::string* user) {
  if (session_id <= 0) return false;
  // Zero and negative ids are rejected; the systemd file wins when both sources know the session.
  return FromLoginManager(session_id, user) || FromLoginRecords(session_id, user);
}

}  // namespace vel::net
