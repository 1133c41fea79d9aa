/*
 * Builds ODBC connection strings from comma-separated owner strings, reads keyword=value items
 * back out of them, and rewrites them for the trace with password values hidden.
 * build_connection_string first asks is_complete_connection_string whether the owner is used
 * whole. Otherwise owner_parts splits it into fixed slots, and owner_part_mssql or owner_part_dsn
 * joins the non-empty ones. mask_passwords and parse_connection_string both walk item by item
 * through value_end, so a braced value holding ';' counts as one value in both.
 */
#include "drivers/sql/connect_string.h"

#include "drivers/common/drv_helpers.h"
#include "runtime/core/text.h"

namespace vel::sql {
namespace {

bool contains_nocase(std::string_view text, std::string_view what) {
  return upper(text).find(upper(what)) != std::string::npos;
}

// Appends `item` after ";" when the string already holds something.
void append_item(std::string* out, std::string_view item) {
  if (!out->empty()) *out += ';';
  *out += item;
}

// resize gives exactly `count` entries whatever drv_Split returned, so callers index 0..count-1
// unchecked; "srv,db" with count 5 becomes {"srv","db","","",""}.
std::vector<std::string> owner_parts(std::string_view owner, size_t count) {
  std::vector<std::string> parts = drv_Split(owner, ',', count);
  parts.resize(count);
  return parts;
}

// "Server=srv" or, for a server part "Address =host", "Address=host".
std::string server_item(const std::string& server) {
  // Needs "Address" in any case, then a blank or tab, then at least one more character. "Address
  // =host" qualifies, while "Address=host" fails here and goes out as "Server=Address=host". A
  // qualifying part with no '=' also falls back to Server.
  const bool address = server.size() > 8 && compare_text(server.substr(0, 7), "Address", true) == 0 &&
                       (server[7] == ' ' || server[7] == '\t');
  if (address) {
    const size_t eq = server.find('=');
    if (eq != std::string::npos) return "Address=" + server.substr(eq + 1);
  }
  return "Server=" + server;
}

// Slots are server, database, user, password, extra. `trusted` drops user and password even when
// filled; the extra slot goes in raw. "srv,db,u,p,APP=x" gives
// "Server=srv;Database=db;UID=u;PWD=p;APP=x".
std::string owner_part_mssql(std::string_view owner, bool trusted) {
  const std::vector<std::string> p = owner_parts(owner, 5);
  std::string out;
  if (!p[0].empty()) out = server_item(p[0]);
  if (!p[1].empty()) append_item(&out, "Database=" + p[1]);
  if (!trusted) {
    if (!p[2].empty()) append_item(&out, "UID=" + p[2]);
    if (!p[3].empty()) append_item(&out, "PWD=" + p[3]);
  }
  if (!p[4].empty()) append_item(&out, p[4]);
  return out;
}

std::string owner_part_dsn(std::string_view owner) {
  const std::vector<std::string> p = owner_parts(owner, 4);
  std::string out;
  if (!p[0].empty()) out = "DSN=" + p[0];
  if (!p[1].empty()) append_item(&out, "UID=" + p[1]);
  if (!p[2].empty()) append_item(&out, "PWD=" + p[2]);
  if (!p[3].empty()) append_item(&out, p[3]);
  return out;
}

// The end of the value that starts at `pos`: the next ";" outside braces.
size_t value_end(std::string_view conn, size_t pos) {
  // A braced value runs to its closing '}', with "}}" treated as an escaped brace; the result is
  // just past that brace, or the end if none. In "PWD={a;}}b};X=1" the scan skips "}}" and stops
  // on the ';' before X.
  if (pos < conn.size() && conn[pos] == '{') {
    size_t i = pos + 1;
    while (i < conn.size()) {
      if (conn[i] == '}') {
        if (i + 1 < conn.size() && conn[i + 1] == '}') {
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      ++i;
    }
    return i;
  }
  const size_t semi = conn.find(';', pos);
  return semi == std::string_view::npos ? conn.size() : semi;
}

// Exact length plus case-insensitive compare, so only PWD and PASSWORD match, not longer keywords
// starting with them.
bool is_password_keyword(std::string_view keyword) {
  auto is = [&](std::string_view word) {
    return keyword.size() == word.size() && compare_text(keyword, word, true) == 0;
  };
  return is("PWD") || is("PASSWORD");
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool is_complete_connection_string(const Variant& variant, std::string_view owner) {
  if (variant.dsn_owner) {
    const std::string first = owner_parts(owner, 4)[0];
    return contains_nocase(first, "DSN=") || contains_nocase(first, "DRIVER=");
  }
  return contains_nocase(owner_parts(owner, 5)[2], "UID=");
}

std::string build_connection_string(const Variant& variant, std::string_view owner,
                                    std::string_view driver, bool trusted) {
  if (is_complete_connection_string(variant, owner)) return std::string(owner);
  if (variant.dsn_owner) return owner_part_dsn(owner);
  std::string out = "Driver={" + std::string(driver) + "}";
  const std::string rest = owner_part_mssql(owner, trusted);
  if (!rest.empty()) out += ";" + rest;
  return out;
}

// Keywords, bare items and separators are copied as written; only password values change, always
// to the same eight asterisks, so their length is hidden too.
std::string mask_passwords(std::string_view conn) {
  std::string out;
  size_t pos = 0;
  while (pos < conn.size()) {
    const size_t semi = conn.find(';', pos);
    const size_t eq = conn.find('=', pos);
    if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
      const size_t end = semi == std::string_view::npos ? conn.size() : semi + 1;
      out.append(conn.substr(pos, end - pos));  // an item without "="
      pos = end;
      continue;
    }
    const std::string_view keyword = trim(conn.substr(pos, eq - pos));
    // pos is left on the ';' after the value; the next turn copies it through the bare-item
    // branch.
    size_t end = value_end(conn, eq + 1);
    out.append(conn.substr(pos, eq + 1 - pos));
    const bool secret = is_password_keyword(keyword);
    // In "PWD={ab}cd;x=1" the mask covers "{ab}cd", stopping at the ';'.
    if (secret && end < conn.size() && conn[end] != ';') {
      // Text after a closing brace belongs to the value as far as the reader knows.
      const size_t next = conn.find(';', end);
      end = next == std::string_view::npos ? conn.size() : next;
    }
    if (secret) out += "********";
    else out.append(conn.substr(eq + 1, end - eq - 1));
    pos = end;
  }
  return out;
}

// Cuts through the first '}' after a leading "Driver={" in any case: "Driver={X};Server=s" traces
// as ";Server=s". With no '}' the rest is empty.
std::string trace_connection_string(std::string_view conn) {
  std::string_view rest = conn;
  if (rest.size() >= 8 && compare_text(rest.substr(0, 8), "Driver={", true) == 0) {
    const size_t close = rest.find('}');
    rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
  }
  return mask_passwords(rest);
}

// Bare words are skipped, and a trailing one without ';' ends the walk. Keywords are trimmed,
// values are not; one pair of outer braces is removed, and "}}" escapes stay doubled.
std::vector<ConnItem> parse_connection_string(std::string_view conn) {
  std::vector<ConnItem> items;
  size_t pos = 0;
  while (pos < conn.size()) {
    const size_t eq = conn.find('=', pos);
    const size_t semi = conn.find(';', pos);
    if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
      if (semi == std::string_view::npos) break;
      pos = semi + 1;  // an item without "=": skipped
      continue;
    }
    ConnItem item;
    item.keyword = std::string(trim(conn.substr(pos, eq - pos)));
    const size_t end = value_end(conn, eq + 1);
    std::string_view value = conn.substr(eq + 1, end - eq - 1);
    if (value.size() >= 2 && value.front() == '{' && value.back() == '}')
      value = value.substr(1, value.size() - 2);
    item.value = std::string(value);
    items.push_back(std::move(item));
    pos = end;
    if (pos < conn.size() && conn[pos] == ';') ++pos;
  }
  return items;
}

// The first match wins when a keyword repeats; `found` may be null.
std::string connection_value(std::string_view conn, std::string_view keyword, bool* found) {
  for (const ConnItem& item : parse_connection_string(conn)) {
    if (item.keyword.size() == keyword.size() && compare_text(item.keyword, keyword, true) == 0) {
      if (found) *found = true;
      return item.value;
    }
  }
  if (found) *found = false;
  return {};
}

// A keyword already present keeps its value; a ';' is added first unless the string is empty or
// already ends with one.
void add_connection_default(std::string* conn, std::string_view keyword,
                            std::string_view value) {
  bool found = false;
  connection_value(*conn, keyword, &found);
  if (found) return;
  if (!conn->empty() && conn->back() != ';') *conn += ';';
  *conn += std::string(keyword) + "=" + std::string(value);
}

}  // namespace vel::sql
