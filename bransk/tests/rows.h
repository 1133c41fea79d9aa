// Helpers of the backend tests: filling record fields and reading a table's rows in a
// key's order as short texts.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/decimal.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"
#include "runtime/files/table.h"

namespace bransk::test {

// UTF-8 text into a CSTRING field as Windows-1250 bytes.
template <size_t N>
void put(char (&field)[N], std::string_view utf8) {
  vel::set_cstring_field(field, N, vel::utf8_to_cp1250(utf8));
}
// A CSTRING field's text as UTF-8.
template <size_t N>
std::string text(const char (&field)[N]) {
  return vel::cp1250_to_utf8(vel::cstring_field(field, N));
}
// A decimal text ("12.50") into a packed DECIMAL field of 2 places.
template <size_t N>
void put_decimal(uint8_t (&field)[N], std::string_view value) {
  vel::Decimal d;
  vel::Decimal::parse(value, &d);
  d.to_packed(field, N, 2);
}
template <size_t N>
std::string decimal(const uint8_t (&field)[N]) {
  return vel::Decimal::from_packed(field, N, 2).to_string(2);
}

// The rows of an open table in the order of `key`, each shown by `show`; a walk that
// ends other than with 33 adds a row "error N: text".
template <class R>
std::vector<std::string> walk(vel::files::Table<R>& t, std::string_view key,
                              const std::function<std::string(const R&)>& show) {
  std::vector<std::string> out;
  if (const int rc = t.set_key(t.key(key))) return {"error " + std::to_string(rc) + ": " + Vel$FILEERRORMSG()};
  int rc = 0;
  while ((rc = t.next()) == 0) out.push_back(show(t.rec()));
  if (rc != vel::kRecordNotAvailable) out.push_back("error " + std::to_string(rc) + ": " + Vel$FILEERRORMSG());
  return out;
}

}  // namespace bransk::test
