// Checking a user's password through PAM.
#pragma once

#include <string>

namespace vel::net {

// The PAM service this library authenticates under. Without a file
// /etc/pam.d/velporthol, PAM applies the "other" policy, which on Debian is
// the common-auth / common-account stack of every login.
inline constexpr char kPamService[] = "velporthol";

// 0 when the password is right and the account may log on; otherwise the
// Windows logon code: 1326 wrong user or password (also an empty password),
// 1327 account restriction, 1330 password expired, 1793 account expired.
// Checking another user's password needs root on most systems.
int CheckCredentials(const std::string& user, const std::string& password);

}  // namespace vel::net
