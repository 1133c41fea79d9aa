// ODBC connection strings: built from a table's owner string, inspected, and written
// to the trace without passwords.
//
// Owner strings:
//   SQL Server build  "server,database,user,password,extra"
//   generic build     "dsn,user,password,extra"
// Parts may be empty or missing; the extra part keeps any further commas. An owner
// that is already a complete connection string (SQL Server build: its user part
// contains "UID="; generic build: its first part contains "DSN=" or "DRIVER=") is
// used as it stands.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "drivers/sql/variant.h"

namespace vel::sql {

// True when the owner is used whole as the connection string.
bool is_complete_connection_string(const Variant& variant, std::string_view owner);

// The connection string for one attempt. `driver` is the ODBC driver's name (SQL
// Server build; ignored by the generic build); `trusted` leaves out user and
// password (TRUSTEDCONNECTION).
//   SQL Server: "Driver={" driver "}" ";" then "Server=" server (or "Address=" for a
//   server part "Address =host"), ";Database=" database, "UID=" user, "PWD=" password
//   and the extra part, each after ";" when something precedes it.
//   Generic: "DSN=" dsn, then "UID=", "PWD=" and the extra part the same way.
std::string build_connection_string(const Variant& variant, std::string_view owner,
                                    std::string_view driver, bool trusted);

// The text the trace shows for a connection string: without its "Driver={...}"
// prefix, and every password value ("PWD=", "PASSWORD=") written as "********".
std::string trace_connection_string(std::string_view conn);
// Only the password masking of trace_connection_string.
std::string mask_passwords(std::string_view conn);

// One "keyword=value" item of a connection string; braces around a value are kept
// off ("{PostgreSQL ANSI}" gives "PostgreSQL ANSI").
struct ConnItem {
  std::string keyword;
  std::string value;
};
std::vector<ConnItem> parse_connection_string(std::string_view conn);
// The value of a keyword (without case), or "" when absent; *found says which.
std::string connection_value(std::string_view conn, std::string_view keyword,
                             bool* found = nullptr);
// Appends ";keyword=value" unless the string sets the keyword already.
void add_connection_default(std::string* conn, std::string_view keyword,
                            std::string_view value);

}  // namespace vel::sql
