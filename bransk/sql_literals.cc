/*
 * Produces the pieces that SQL statements take as text: quoted literals, fixed-width day numbers
 * and checked table names. Each is pure string work with no server call.
 */
#include "bransk/sql_literals.h"

#include <cstdio>

namespace bransk {

std::string sql_text_literal(std::string_view text) {
  const size_t nul = text.find('\0');
  // The text stops at the first NUL, so "AB\0CD" gives 'AB'.
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  for (char c : text) {
    // Each quote is written twice, so it's gives 'it''s'.
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

std::string sql_day_number(int32_t day) {
  char buf[16];
  // The width is five, so 81 gives "   81" and -5 gives "   -5". A wider number such as 123456 is
  // written in full, and any int32 fits the buffer.
  std::snprintf(buf, sizeof buf, "%5ld", static_cast<long>(day));
  return buf;
}

bool is_safe_table_name(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // "#" may only start a name; "$" may appear only after the first character, so "#T$1" passes and
  // "1A" fails.
  if (!letter(name[0]) && name[0] != '#') return false;
  for (char c : name.substr(1))
    if (!letter(c) && !digit(c) && c != '#' && c != '$') return false;
  return true;
}

}  // namespace bransk
