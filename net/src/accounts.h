// Local user accounts: identity, login environment, users of login sessions.
#pragma once

#include <string>
#include <vector>

#include "net/src/spawn.h"

namespace vel::net {

struct Account {
  std::string name, home, shell;
  Identity identity;  // uid, primary gid and every group of the user
};

// Looks the user up in the system's user database. False when unknown.
bool FindAccount(const std::string& name, Account* account);

// The environment a login of the account starts with: HOME, USER, LOGNAME,
// SHELL, a standard PATH, the session's XDG_RUNTIME_DIR when it exists, and
// this process's LANG, LC_ALL and TZ.
std::vector<std::string> LoginEnvironment(const Account& account);

// The user of login session `session_id`: the session record of the login
// manager (/run/systemd/sessions/ID) or the login record whose session is
// that number. False when no user is logged on there.
bool FindSessionUser(int session_id, std::string* user);

}  // namespace vel::net
