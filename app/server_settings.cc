/*
 * Reads and writes the program's server settings file, with each value in a section of its own
 * name, and builds the owner string for the login. Counts are parsed by read_count, which falls
 * back to a default for a blank, unparsable or zero value.
 */
#include "app/server_settings.h"

#include <charconv>

#include "runtime/core/ini.h"
#include "runtime/core/text.h"

namespace zok {
namespace {

// Leading spaces are skipped because from_chars does not skip them. Text after the digits is
// ignored, so "3x" gives 3, while "x3" or "0" gives the default.
int read_count(std::string_view entry, int default_value, std::string_view file) {
  const std::string text = vel::get_ini(entry, entry, "", file);
  const std::string_view t = vel::clip(std::string_view(text));
  size_t start = t.find_first_not_of(' ');
  if (start == std::string_view::npos) return default_value;
  int value = 0;
  const auto [end, ec] = std::from_chars(t.data() + start, t.data() + t.size(), value);
  if (ec != std::errc() || value == 0) return default_value;
  return value;
}

}  // namespace

ServerSettings read_server_settings(std::string_view file) {
  ServerSettings s;
  s.server = vel::get_ini("Server", "Server", "", file);
  s.name = vel::get_ini("Name", "Name", "", file);
  // The defaults 1 and 2 match the ServerSettings initialisers, so a missing entry leaves the
  // struct's own values.
  s.copies_documents = read_count("BrojKopijaD", 1, file);
  s.copies_notes = read_count("BrojKopOtp", 2, file);
  return s;
}

int write_server_settings(const ServerSettings& s, std::string_view file) {
  const std::string d = std::to_string(s.copies_documents);
  const std::string n = std::to_string(s.copies_notes);
  const std::pair<const char*, std::string_view> values[] = {
      {"Server", s.server}, {"Name", s.name}, {"BrojKopijaD", d}, {"BrojKopOtp", n}};
  for (const auto& [entry, value] : values)
    if (int rc = vel::put_ini(entry, entry, vel::clip(value), file); rc != 0) return rc;
  return 0;
}

// Example: 7 gives 1, and 3 stays 3.
int checked_copies(int count) { return count >= 1 && count <= 5 ? count : 1; }

std::string owner_string(std::string_view server, std::string_view database,
                         std::string_view user, std::string_view password) {
  std::string con(vel::clip(server));
  con += ',';
  con += vel::clip(database);
  con += ',';
  con += vel::clip(user);
  con += ',';
  con += vel::clip(password);
  return vel::clipped(con);
}

}  // namespace zok
