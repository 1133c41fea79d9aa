/*
 * Tracks which fields the server fills and reads back the values it gave them. mark_auto_field()
 * records fields in the file's WriteState, or sets auto_from_server so that settle_auto_columns()
 * asks the driver once, over an empty SELECT, which columns auto-increment. run_identity() runs
 * the statement chosen by identity_sql() on the auxiliary statement. fetch_identity() then copies
 * that statement's first row into the record, the i-th result column going to the i-th marked
 * field.
 */
#include "drivers/sql/auto_increment.h"

#include <sqlext.h>

#include <algorithm>
#include <memory>

#include "drivers/sql/convert.h"
#include "drivers/sql/odbc_api.h"
#include "drivers/sql/sql_file.h"
#include "runtime/core/error.h"

namespace vel::sql {

// Fields are stored 0-based and only once; 1 up to field_count are accepted.
int mark_auto_field(SqlFile& f, int field) {
  WriteState& w = f.wr();
  if (field == 0) {
    w.auto_from_server = true;
    w.auto_asked = false;
  } else {
    if (field < 0 || field > f.fcb()->field_count) return kInvalidParameter;
    if (std::find(w.auto_fields.begin(), w.auto_fields.end(), field - 1) == w.auto_fields.end())
      w.auto_fields.push_back(field - 1);
  }
  w.forget_insert();
  return 0;
}

int settle_auto_columns(SqlFile& f) {
  WriteState& w = f.wr();
  // The server is asked once per marking with 0: auto_asked is set at the end and cleared by
  // mark_auto_field(0).
  if (!w.auto_from_server || w.auto_asked) return 0;
  Statement& st = f.aux();
  const Caller c = f.caller();
  if (!st.allocate(c)) return f.failure();
  // The condition returns no rows, but the result set is still described, and its column
  // attributes are what is read.
  if (!st.execute_direct(c, "SELECT " + f.column_list() + " FROM " + f.name() + " WHERE 0 = 1"))
    return f.failure();
  const OdbcApi* api = odbc();
  const Handles h{c.env, c.dbc, st.handle()};
  for (size_t i = 0; i < f.columns().size(); ++i) {
    SQLLEN value = 0;
    DiagState quiet;  // a driver that cannot tell says no
    // Errors go to the local diagnostics and set no file error, so a column the driver cannot
    // describe stays unmarked.
    CallContext q = c.ctx;
    q.diag = &quiet;
    q.set_file_error = false;
    const SQLRETURN r = odbc_call(q, "Getting Auto-increment state", h, [&] {
      return api->SQLColAttributes(st.handle(), static_cast<SQLUSMALLINT>(i + 1),
                                   SQL_COLUMN_AUTO_INCREMENT, nullptr, 0, nullptr, &value);
    });
    const int field = f.columns()[i].field;
    // Server-reported fields go after any marked by number, without duplicates.
    if (ok(r) && value == SQL_TRUE &&
        std::find(w.auto_fields.begin(), w.auto_fields.end(), field) == w.auto_fields.end())
      w.auto_fields.push_back(field);
  }
  st.close(c);
  w.auto_asked = true;
  return 0;
}

bool is_auto_column(SqlFile& f, int column) {
  const std::vector<int>& fields = f.wr().auto_fields;
  return std::find(fields.begin(), fields.end(), f.columns()[column].field) != fields.end();
}

std::string identity_sql(SqlFile& f) {
  const SwitchSet& s = f.switches();
  if (!s.text(Sw::AutoInc).empty()) return s.text(Sw::AutoInc);
  // Without a build default, even SQLite and PostgreSQL get "", so only the AUTOINC switch text
  // works there.
  if (!f.variant().default_identity_sql) return {};
  if (s.flag(Sw::AutoIncScope, false)) return "SELECT SCOPE_IDENTITY( )";
  switch (f.db() ? f.db()->kind() : Backend::Unknown) {
    case Backend::Sqlite: return "SELECT last_insert_rowid()";
    case Backend::PostgreSql: return "SELECT lastval()";
    default: return f.variant().default_identity_sql;
  }
}

int fetch_identity(SqlFile& f, Statement& st) {
  const Caller c = f.caller();
  const std::vector<int>& fields = f.wr().auto_fields;
  // A marked field with no column in the file is skipped but still takes up its result position.
  if (fields.empty()) {
    st.close(c);
    Vel$setfileerror("80", "The table has no auto-increment column to receive the identity");
    return kNotSupported;
  }
  SQLULEN got = 0;
  const SQLRETURN r = st.fetch(c, 1, &got);
  if (!ok(r)) {
    st.close(c);
    if (r == SQL_NO_DATA) {
      Vel$setfileerror("80", "The identity statement returned no row");
      return kNotSupported;
    }
    return f.failure();
  }
  const OdbcApi* api = odbc();
  int rc = 0;
  for (size_t i = 0; i < fields.size() && rc == 0; ++i) {
    const Column* col = nullptr;
    for (const Column& cc : f.columns())
      if (cc.field == fields[i]) col = &cc;
    if (!col) continue;
    auto data = std::make_unique<char[]>(col->bind.width + 8);
    SQLLEN ind = 0;
    const SQLRETURN g = odbc_call(
        c.ctx, "Getting Data for column " + std::to_string(i + 1) + " from",
        Handles{c.env, c.dbc, st.handle()}, [&] {
          return api->SQLGetData(st.handle(), static_cast<SQLUSMALLINT>(i + 1), col->bind.c_type,
                                 data.get(), static_cast<SQLLEN>(col->bind.width), &ind);
        });
    // The first failing column stops the loop; the fields after it keep their values.
    if (!ok(g)) rc = f.failure();
    else read_value(*col, data.get(), ind, f.record(), &f.nulls()[col->field], f.write_options());
  }
  st.close(c);
  return rc;
}

int run_identity(SqlFile& f) {
  const std::string sql = identity_sql(f);
  if (sql.empty()) {
    Vel$setfileerror("80", "No AUTOINC statement reads the identity of this table");
    return kNotSupported;
  }
  Statement& st = f.aux();
  const Caller c = f.caller();
  if (!st.allocate(c)) return f.failure();
  if (!st.execute_direct(c, sql)) return f.failure();
  return fetch_identity(f, st);
}

}  // namespace vel::sql
