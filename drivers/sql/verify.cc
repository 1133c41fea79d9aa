// Checking a file's columns against the server at OPEN.
#include <sqlext.h>

#include <cstring>

#include "drivers/common/drv_helpers.h"
#include "drivers/sql/odbc_api.h"
#include "drivers/sql/sql_file.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"

namespace vel::sql {
namespace {

// One column as the server reports it. A column that reports anything other than SQL_NO_NULLS
// counts as nullable, including an unknown answer.
struct ServerColumn {
  std::string name;
  SQLSMALLINT type = 0;
  bool nullable = true;
};

// A catalog search pattern that matches the name literally ("_" and "%" escaped).
std::string literal_pattern(std::string_view name, const std::string& escape) {
  // Example: with escape "\" the name "a_b" becomes "a\_b", so "_" matches only itself. With an
  // empty escape the name is returned unchanged.
  std::string out;
  for (char ch : name) {
    if (!escape.empty() && (ch == '_' || ch == '%')) out += escape;
    out += ch;
  }
  return out;
}

// Names of different length never match. Equal-length names are left to compare_text with its flag
// set.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compare_text(a, b, true) == 0;
}

std::string unquoted(std::string_view name, const std::string& quote) {
  // Strips one quote from each end, but only when both ends carry it. Example with quote `"`:
  // `"NAZIV"` gives NAZIV. A lone `"` is shorter than two quotes and is returned as it stands.
  if (!quote.empty() && name.size() >= 2 * quote.size() && name.substr(0, quote.size()) == quote &&
      name.substr(name.size() - quote.size()) == quote)
    return std::string(name.substr(quote.size(), name.size() - 2 * quote.size()));
  return std::string(name);
}

// SQLColumns over "schema.table" (or "table"); false when the call itself failed.
bool catalog_columns(SqlFile& f, Statement& st, std::vector<ServerColumn>* out) {
  const OdbcApi* api = odbc();
  const Caller c = f.caller();
  const Capabilities& caps = f.db()->caps();
  std::string schema, table = f.name();
  // The name is split at the last separator, with "." used when the server gives none. Example:
  // "dbo.t" gives schema "dbo" and table "t".
  const std::string& sep = caps.qualifier_separator.empty() ? std::string(".") : caps.qualifier_separator;
  if (const size_t dot = table.rfind(sep); dot != std::string::npos) {
    schema = table.substr(0, dot);
    table = table.substr(dot + sep.size());
  }
  // Only the table is passed as a search pattern, so only it gets escaped. The schema is merely
  // unquoted.
  table = literal_pattern(unquoted(table, caps.quote), caps.search_escape);
  schema = unquoted(schema, caps.quote);
  const Handles h{c.env, c.dbc, st.handle()};
  SQLRETURN r = odbc_call_for(c.ctx, "Getting columns for", table, h, [&] {
    // The catalog is passed as null and so is the schema when it is empty, which leaves them
    // unrestricted in the search.
    return api->SQLColumns(st.handle(), nullptr, 0,
                           schema.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(schema.data()),
                           schema.empty() ? 0 : SQL_NTS,
                           reinterpret_cast<SQLCHAR*>(table.data()), SQL_NTS, nullptr, 0);
  });
  if (!ok(r)) return false;
  for (;;) {
    r = odbc_call(c.ctx, "Fetching Row from", h, [&] { return api->SQLFetch(st.handle()); });
    if (!ok(r)) break;
    // Result columns 4, 5 and 11 of SQLColumns are the column name, its SQL data type and its
    // nullability. Names longer than the buffer come back truncated.
    char name[256] = {0};
    SQLLEN name_len = 0;
    SQLSMALLINT type = 0;
    SQLLEN type_len = 0;
    odbc_call(c.ctx, "Getting Data for column 4 from", h, [&] {
      return api->SQLGetData(st.handle(), 4, SQL_C_CHAR, name, sizeof name, &name_len);
    });
    odbc_call(c.ctx, "Getting Data for column 5 from", h, [&] {
      return api->SQLGetData(st.handle(), 5, SQL_C_SSHORT, &type, sizeof type, &type_len);
    });
    // If column 11 cannot be read, the column stays nullable.
    SQLSMALLINT nullable = SQL_NULLABLE;
    SQLLEN nullable_len = 0;
    odbc_call(c.ctx, "Getting Data for column 11 from", h, [&] {
      return api->SQLGetData(st.handle(), 11, SQL_C_SSHORT, &nullable, sizeof nullable, &nullable_len);
    });
    out->push_back(ServerColumn{name, type, nullable != SQL_NO_NULLS});
  }
  // The cursor is closed, not freed, so the caller can still free the statement itself.
  api->SQLFreeStmt(st.handle(), SQL_CLOSE);
  return r == SQL_NO_DATA;
}

// "SELECT * FROM t WHERE 0 = 1" and the described result columns.
bool select_columns(SqlFile& f, Statement& st, std::vector<ServerColumn>* out) {
  const OdbcApi* api = odbc();
  const Caller c = f.caller();
  // The WHERE 0 = 1 condition returns no rows, yet the result set still describes every column.
  // This reaches tables the catalog does not list.
  if (!st.execute_direct(c, "SELECT * FROM " + f.name() + " WHERE 0 = 1")) return false;
  const Handles h{c.env, c.dbc, st.handle()};
  SQLSMALLINT count = 0;
  odbc_call(c.ctx, "Getting Number of columns for", h,
            [&] { return api->SQLNumResultCols(st.handle(), &count); });
  // Result columns are numbered from 1 in ODBC.
  for (SQLSMALLINT i = 1; i <= count; ++i) {
    char name[256] = {0};
    SQLSMALLINT name_len = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    odbc_call(c.ctx, "Describing Column", h, [&] {
      return api->SQLDescribeCol(st.handle(), static_cast<SQLUSMALLINT>(i),
                                 reinterpret_cast<SQLCHAR*>(name), sizeof name, &name_len, &type,
                                 &size, &digits, &nullable);
    });
    out->push_back(ServerColumn{name, type, nullable != SQL_NO_NULLS});
  }
  st.close(c);
  return true;
}

// Maps the diagnostics of a failed lookup to "table not found". S0002 and 42S02 are the ODBC 2 and
// ODBC 3 states, and 42P01 is PostgreSQL's. SQL Anywhere counts on its general 42000, and SQLite
// counts only when its message text says so.
bool table_missing(const DiagState& d, Backend kind) {
  return d.state_is("S0002") || d.state_is("42S02") || d.state_is("42P01") ||
         (kind == Backend::SqlAnywhere && d.state_is("42000")) ||
         (kind == Backend::Sqlite && d.message.find("no such table") != std::string::npos);
}

}  // namespace

// Fills each declared column's server_type and nullable from the server. The result is 0,
// kFileNotFound, kInvalidRecordDeclaration for the first unknown column, or the file's failure
// code. Columns before an unknown one have already been updated when it returns.
int SqlFile::verify_columns() {
  std::vector<ServerColumn> server;
  Statement& st = aux();
  const Caller c = caller();
  if (!st.allocate(c)) return failure();
  // Catalogs do not list session tables (SQL Server keeps them in tempdb, SQLite and
  // PostgreSQL in a schema of the connection): those are checked by a SELECT.
  const bool via_select = session_temp() ||
      switches().flag(Sw::VerifyViaSelect, db()->kind() == Backend::SqlAnywhere);
  const bool done = via_select ? select_columns(*this, st, &server)
                               : catalog_columns(*this, st, &server);
  st.free(c);  // nothing of the catalog stays open on the server
  if (!done) return table_missing(diag, db()->kind()) ? kFileNotFound : failure();
  // A catalog search for a missing table succeeds with no rows, so an empty list also means the
  // table is not found.
  if (server.empty()) {
    diag.status = kFileNotFound;
    Vel$setfileerror("S0002", ("Table " + name() + " not found").c_str());
    return kFileNotFound;
  }
  const std::string& quote = db()->caps().quote;
  for (Column& col : columns_mutable()) {
    const ServerColumn* found = nullptr;
    // A SELECTNAME may be an expression: the column is found by any of its names.
    for (const ServerColumn& s : server) {
      if (same_name(s.name, unquoted(col.name, quote)) ||
          same_name(s.name, unquoted(col.insert_name, quote)) ||
          same_name(s.name, unquoted(col.update_name, quote)))
        found = &s;
    }
    if (!found) {
      // Field numbers are 1-based here, while col.field is 0-based.
      DFSetFielderror(fcb(), kInvalidRecordDeclaration, col.field + 1, "NAME");
      Vel$setfileerror("NAME", ("Column " + col.name + " is not in table " + name()).c_str());
      return kInvalidRecordDeclaration;
    }
    col.server_type = found->type;
    col.nullable = found->nullable;
  }
  // Clears the diagnostics left by the lookup so they are not reported later.
  diag.reset();
  return 0;
}

}  // namespace vel::sql
