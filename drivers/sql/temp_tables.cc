#include "drivers/sql/temp_tables.h"

#include <cctype>

namespace vel::sql {
namespace {

// Letters, digits, "_", "$", "@", "#" and the upper half (Windows-1250 letters).
bool name_char(char ch) {
  const auto u = static_cast<unsigned char>(ch);
  return std::isalnum(u) || ch == '_' || ch == '$' || ch == '@' || ch == '#' || u >= 0x80;
}

// The end of a quoted part that starts at `i` (a closing quote doubled inside stands
// for itself); the end of the text when it is not closed.
size_t skip_quoted(std::string_view s, size_t i, char close) {
  for (++i; i < s.size(); ++i) {
    if (s[i] != close) continue;
    if (close != ']' && i + 1 < s.size() && s[i + 1] == close) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return s.size();
}

}  // namespace

bool is_session_temp_name(std::string_view name) { return !name.empty() && name.front() == '#'; }

bool native_session_temp(Backend backend) {
  return is_mssql(backend) || backend == Backend::Sybase;
}

std::string mapped_temp_name(std::string_view name) {
  if (!is_session_temp_name(name)) return std::string(name);
  size_t hashes = 0;
  while (hashes < name.size() && name[hashes] == '#') ++hashes;
  return (hashes == 1 ? "T_" : "TT_") + std::string(name.substr(hashes));
}

std::string rewrite_temp_names(std::string_view sql, Backend backend) {
  if (native_session_temp(backend) || sql.find('#') == std::string_view::npos)
    return std::string(sql);
  std::string out;
  out.reserve(sql.size() + 8);
  size_t i = 0;
  while (i < sql.size()) {
    const char ch = sql[i];
    if (ch == '\'' || ch == '"' || ch == '[' || ch == '`') {
      const size_t end = skip_quoted(sql, i, ch == '[' ? ']' : ch);
      out.append(sql, i, end - i);
      i = end;
      continue;
    }
    // A "#" that begins a name: not inside another name, followed by a name character
    // other than a blank ("a # b" is an operator on some servers).
    const bool starts_name = ch == '#' && (i == 0 || !name_char(sql[i - 1])) &&
                             i + 1 < sql.size() && name_char(sql[i + 1]);
    if (!starts_name) {
      out += ch;
      ++i;
      continue;
    }
    size_t end = i;
    while (end < sql.size() && name_char(sql[end])) ++end;
    out += mapped_temp_name(sql.substr(i, end - i));
    i = end;
  }
  return out;
}

}  // namespace vel::sql
