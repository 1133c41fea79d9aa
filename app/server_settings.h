// The server settings file ".\ZOK.INI" in the working directory, and the owner
// string the login builds from it.
//
// Every value sits in a section of its own name as that section's single entry:
//   [Server] Server=...   [Name] Name=...   [BrojKopijaD] BrojKopijaD=1   [BrojKopOtp] BrojKopOtp=2
// The password is never written.
//
// What a caller may rely on:
//   - read_server_settings never fails: a missing file, section or entry, or an empty
//     value, gives the default (server and user blank, copies 1 and 2); a copies value
//     of 0 (or text that is no number) gives the default too. Other values are kept as
//     read, also out of 1..5 (the login forces them into range when the user connects).
//   - write_server_settings writes Server, Name, BrojKopijaD and BrojKopOtp in that
//     order, each write atomic (runtime/core/ini.h); it stops at the first failure and
//     returns its error number (0 when all four were written).
#pragma once
#include <string>
#include <string_view>

namespace zok {

inline constexpr const char* kServerSettingsFile = "ZOK.INI";

struct ServerSettings {
  std::string server;
  std::string name;
  int copies_documents = 1;  // BrojKopijaD
  int copies_notes = 2;      // BrojKopOtp
};

ServerSettings read_server_settings(std::string_view file = kServerSettingsFile);
int write_server_settings(const ServerSettings& s, std::string_view file = kServerSettingsFile);

// A copies count outside 1..5 becomes 1 (silently, as the program always did).
int checked_copies(int count);

// The owner string CON: "server,database,user,password" with each part clipped; an
// empty part still keeps its comma.
std::string owner_string(std::string_view server, std::string_view database,
                         std::string_view user, std::string_view password);

}  // namespace zok
