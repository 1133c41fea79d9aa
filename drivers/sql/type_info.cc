/*
 * Picks the server's type text for a column being created. An explicit create_type is used as it
 * stands. Otherwise each ODBC type in a widening list is looked up in the server's SQLGetTypeInfo
 * rows, cached per database, and the first match is formatted by type_text. SQLite falls back to
 * the standard ODBC names. Any other back end with no match gets an invalid-field-type error set
 * on the file and the field.
 */
#include "drivers/sql/type_info.h"

#include <sqlext.h>

#include <vector>
#include <optional>

#include "drivers/common/drv_helpers.h"
#include "drivers/sql/convert.h"
#include "drivers/sql/odbc_api.h"
#include "drivers/sql/sql_file.h"
#include "drivers/sql/write_text.h"
#include "runtime/core/error.h"

namespace vel::sql {
namespace {

// The types tried for a column's SQL type, nearest first.
std::vector<int> candidates(int t) {
  switch (t) {
    case SQL_TINYINT: return {SQL_TINYINT, SQL_SMALLINT, SQL_INTEGER};
    case SQL_SMALLINT: return {SQL_SMALLINT, SQL_INTEGER};
    case SQL_INTEGER: return {SQL_INTEGER, SQL_BIGINT};
    case SQL_BIGINT: return {SQL_BIGINT, SQL_NUMERIC, SQL_DECIMAL};
    case SQL_REAL: return {SQL_REAL, SQL_FLOAT, SQL_DOUBLE};
    case SQL_DOUBLE: return {SQL_DOUBLE, SQL_FLOAT};
    case SQL_DECIMAL: return {SQL_DECIMAL, SQL_NUMERIC};
    case SQL_NUMERIC: return {SQL_NUMERIC, SQL_DECIMAL};
    case SQL_CHAR: return {SQL_CHAR, SQL_VARCHAR};
    case SQL_VARCHAR: return {SQL_VARCHAR, SQL_CHAR};
    case SQL_WCHAR: return {SQL_WCHAR, SQL_WVARCHAR, SQL_CHAR, SQL_VARCHAR};
    case SQL_BINARY: return {SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY};
    case SQL_TIMESTAMP: return {SQL_TIMESTAMP};
    case SQL_DATE: return {SQL_DATE, SQL_TIMESTAMP};
    case SQL_TIME: return {SQL_TIME, SQL_TIMESTAMP};
    // A type not listed is tried only as SQL_CHAR.
    default: return {SQL_CHAR};
  }
}

// The server's first non-auto-incrementing type of one SQL type, read once.
std::optional<ServerType> server_type(SqlFile& f, int sql_type) {
  std::optional<ServerType> found;
  // The cache also stores misses, since remember_type is called with an empty result, so a type
  // the server lacks is queried only once per database.
  if (f.db()->known_type(sql_type, &found)) return found;
  Statement& st = f.aux();
  const Caller c = f.caller();
  const OdbcApi* api = odbc();
  if (!st.allocate(c)) return std::nullopt;
  DiagState quiet;  // a type the driver cannot describe is one it does not have
  CallContext q = c.ctx;
  q.diag = &quiet;
  q.set_file_error = false;
  const Handles h{c.env, c.dbc, st.handle()};
  SQLRETURN r = odbc_call(q, "Getting Type Information with", h, [&] {
    return api->SQLGetTypeInfo(st.handle(), static_cast<SQLSMALLINT>(sql_type));
  });
  // The loop stops at the first usable row, or when a fetch fails, which includes reaching the end
  // of the rows.
  while (ok(r) && !found) {
    r = odbc_call(q, "Fetching Row from", h, [&] { return api->SQLFetch(st.handle()); });
    if (!ok(r)) break;
    char name[129] = {0}, params[129] = {0};
    SQLSMALLINT data_type = 0, autoinc = 0;
    SQLLEN len = 0, params_len = 0, auto_len = 0;
    // By the ODBC standard, result columns 1, 2, 6 and 12 of SQLGetTypeInfo are the type name,
    // data type, create parameters and auto-unique flag.
    api->SQLGetData(st.handle(), 1, SQL_C_CHAR, name, sizeof name, &len);
    api->SQLGetData(st.handle(), 2, SQL_C_SSHORT, &data_type, sizeof data_type, &len);
    api->SQLGetData(st.handle(), 6, SQL_C_CHAR, params, sizeof params, &params_len);
    api->SQLGetData(st.handle(), 12, SQL_C_SSHORT, &autoinc, sizeof autoinc, &auto_len);
    // A row is skipped if it reports another type, auto-increments, or has an empty name. An
    // auto-unique value that is NULL does not count as auto-incrementing.
    if (data_type != sql_type || (auto_len != SQL_NULL_DATA && autoinc == SQL_TRUE) || !*name) continue;
    found = ServerType{name, params_len == SQL_NULL_DATA ? "" : params};
  }
  // The statement is freed whether or not a type was found, so the next lookup can allocate it
  // again.
  st.free(c);
  f.db()->remember_type(sql_type, found);
  return found;
}

// The ODBC name of a type, for servers that take any name (SQLite).
ServerType standard_type(int t) {
  switch (t) {
    case SQL_CHAR: case SQL_VARCHAR: case SQL_WCHAR: case SQL_WVARCHAR:
      return {sql_type_name(static_cast<SQLSMALLINT>(t)), "length"};
    case SQL_DECIMAL: case SQL_NUMERIC:
      return {sql_type_name(static_cast<SQLSMALLINT>(t)), "precision,scale"};
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
      return {"BLOB", ""};
    default:
      return {sql_type_name(static_cast<SQLSMALLINT>(t)), ""};
  }
}

}  // namespace

int column_type(SqlFile& f, const Column& c, std::string* type) {
  if (!c.create_type.empty()) {
    *type = c.create_type;
    return 0;
  }
  const ColumnBinding& b = c.bind;
  // A column_size of 0 falls back to the field's own size for the length, while precision takes
  // column_size as it stands.
  const uint32_t size = static_cast<uint32_t>(b.column_size ? b.column_size : c.size);
  const int precision = static_cast<int>(b.column_size);
  // For SQL_TINYINT on a server that only has an INTEGER type, TINYINT and SMALLINT miss and
  // INTEGER is used.
  for (int t : candidates(b.sql_type)) {
    if (const std::optional<ServerType> s = server_type(f, t)) {
      *type = type_text(s->name, s->params, size, precision, b.digits);
      return 0;
    }
  }
  // SQLite accepts any type name, so the standard ODBC names serve when its type list has no
  // match.
  if (f.db()->kind() == Backend::Sqlite) {
    const ServerType s = standard_type(b.sql_type);
    *type = type_text(s.name, s.params, size, precision, b.digits);
    return 0;
  }
  if (TraceFile* t = f.trace()) {
    t->Write("Could not Create Field " + c.name);
    t->Write("File system does not support data type");
  }
  DFSetFielderror(f.fcb(), kInvalidFieldType, c.field + 1, "TYPE");
  Vel$setfileerror("TYPE", ("Could not Create Field " + c.name + ": File system does not support data type").c_str());
  return kInvalidFieldType;
}

}  // namespace vel::sql
