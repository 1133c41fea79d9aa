/*
 * Runs key-ordered reads of a SqlFile over ODBC: setting a key, stepping, skipping, key lookups
 * and record counts. All of these share the file's ReadState. op_set and start_walk_at_record
 * close any walk and record where the next walk starts. A step either reads on from the open
 * statement or opens a new one from the current row. Each row read is copied into the record
 * buffer and kept as the current row, which later walks continue from.
 */
#include "drivers/sql/read_ops.h"

#include <sqlext.h>

#include "drivers/sql/odbc_api.h"
#include "drivers/sql/select_text.h"
#include "drivers/sql/sql_file.h"
#include "runtime/core/error.h"

namespace vel::sql {
namespace {

constexpr int kNext = 24;
constexpr int kPrevious = 31;

// Reads the next row of the open walk into the record, passing over the current
// row when asked to.
int read_row(SqlFile& f, bool pass_current) {
  const size_t n = f.columns().size();
  int row = 0;
  int rc = f.fetch_row(&row);
  if (rc != 0) return rc;
  if (pass_current && f.same_as_current(row, n)) {
    rc = f.fetch_row(&row);
    if (rc != 0) return rc;
  }
  rc = f.row_to_record(row, n);
  f.keep_current();
  return rc;
}

// The statement of a walk in the key's order, from the given values or from the
// beginning (values null).
std::string walk_statement(SqlFile& f, const KeyInfo& key, bool forward, const RowCopy* from,
                           std::vector<int>* params) {
  // The WHERE clause is the template's continuation after or before `from`, combined with its
  // exclusion and the file's extra conditions for the key. ORDER BY follows the key's direction,
  // and the hint is placed in the form the back end expects.
  const KeyTemplate& t = f.key_template(key.number);
  std::string cont;
  if (from) cont = continuation(t, forward, f.slot_values(key, from->record.data(), from->nulls.data()), params);
  const std::string position = position_condition(cont, t.exclusion);
  const std::string where = f.extra_where(key.number);
  SelectSpec s;
  s.columns = f.column_list();
  s.table = f.name();
  s.position = position;
  s.extra_where = where;
  s.order_by = forward ? t.order_forward : t.order_backward;
  return place_hint(assemble_select(s), f.hint_for(key.number), f.db()->kind());
}

// `pass_current`: the current row, when it comes first, is passed over (a step);
// otherwise it is read again (a replay).
int new_walk_statement(SqlFile& f, int direction, bool pass = true) {
  ReadState& rd = f.rd();
  const KeyInfo* key = f.key(rd.key);
  if (!key) return kInvalidParameter;
  f.close_walk();
  const RowCopy* from = nullptr;
  bool pass_current = false;
  // The walk starts from the kept current row, else from values set by SETKEYKEY or RESET, else
  // from the key's first row.
  if (rd.start == WalkStart::Current && rd.current.valid) {
    from = &rd.current;
    pass_current = pass;
  } else if (rd.start == WalkStart::Values) {
    from = &rd.start_values;
  }
  std::vector<int> params;
  const std::string sql = walk_statement(f, *key, direction == kNext, from, &params);
  const char* record = from ? from->record.data() : f.record();
  const int32_t* nulls = from ? from->nulls.data() : f.nulls();
  if (!f.run_select(f.main(), sql, key, params, record, nulls, f.columns().size()))
    return f.failure();
  rd.direction = direction;
  rd.last_direction = direction;
  rd.exhausted = false;
  // After a walk opens, later restarts go from the current row.
  rd.start = WalkStart::Current;
  return read_row(f, pass_current);
}

int one_step(SqlFile& f, int direction) {
  ReadState& rd = f.rd();
  // A custom result set reads forward only and copies no more columns than it returned.
  if (rd.custom) {
    if (direction == kPrevious) return kNotSupported;
    if (rd.exhausted || !f.main().open()) return kRecordNotAvailable;
    const size_t n = std::min(f.columns().size(), static_cast<size_t>(rd.custom_columns));
    int row = 0;
    int rc = f.fetch_row(&row);
    if (rc != 0) return rc;
    rc = f.row_to_record(row, n);
    f.keep_current();
    return rc;
  }
  if (rd.key < 0) return kRecordNotAvailable;
  // Only an open walk in the same direction is read on. A change of direction reopens the walk
  // from the current row and passes over that row.
  if (f.main().open() && rd.direction == direction) {
    if (rd.exhausted) return kRecordNotAvailable;
    return read_row(f, false);
  }
  return new_walk_statement(f, direction);
}

void snapshot(SqlFile& f, RowCopy* copy) {
  const Drv_FCB* fcb = f.fcb();
  copy->record.assign(f.record(), f.record() + fcb->record_length);
  const int32_t* n = f.nulls();
  // At least one NULL slot is kept even when the file has no fields.
  copy->nulls.assign(n, n + (fcb->field_count ? fcb->field_count : 1));
  copy->valid = true;
}

// SELECT COUNT ... on the auxiliary statement; the count in *out.
int count(SqlFile& f, const std::string& sql, int64_t* out) {
  Statement& st = f.aux();
  const Caller c = f.caller();
  if (!st.allocate(c)) return f.failure();
  if (!st.execute_direct(c, sql)) return f.failure();
  SQLULEN got = 0;
  // Only one row is fetched, and SQL_NO_DATA leaves the count at 0. The statement is closed on
  // every path.
  const SQLRETURN r = st.fetch(c, 1, &got);
  int32_t value = 0;
  if (ok(r)) {
    const OdbcApi* api = odbc();
    SQLLEN ind = 0;
    const SQLRETURN g = odbc_call(c.ctx, "Getting Data for column 1 from",
                                  Handles{c.env, c.dbc, st.handle()}, [&] {
                                    return api->SQLGetData(st.handle(), 1, SQL_C_SLONG, &value,
                                                           sizeof value, &ind);
                                  });
    if (!ok(g)) {
      st.close(c);
      return f.failure();
    }
  } else if (r != SQL_NO_DATA) {
    st.close(c);
    return f.failure();
  }
  st.close(c);
  *out = value;
  return 0;
}

}  // namespace

int op_set(SqlFile& f, int op, Drv_ARG* arg) {
  ReadState& rd = f.rd();
  // SETKEY and SETKEYKEY need an existing key numbered at least 1; the other forms use key 0. Any
  // pending skip is dropped.
  if (op == vel::drv::kSetFileKey) return kNotSupported;
  int key = 0;
  if (op == vel::drv::kSetKey || op == vel::drv::kSetKeyKey) {
    key = arg->key;
    if (key < 1 || !f.key(key)) return kInvalidParameter;
  }
  f.close_walk();
  rd.key = key;
  rd.skip = 0;
  // SETKEYKEY starts at a snapshot of the record as it is now, and the others start at the key's
  // first row.
  if (op == vel::drv::kSetKeyKey) {
    snapshot(f, &rd.start_values);
    rd.start = WalkStart::Values;
  } else {
    rd.start = WalkStart::Beginning;
  }
  return 0;
}

void start_walk_at_record(SqlFile& f, int key) {
  ReadState& rd = f.rd();
  f.close_walk();
  rd.key = key;
  rd.skip = 0;
  snapshot(f, &rd.start_values);
  rd.start = WalkStart::Values;
}

int op_step(SqlFile& f, int direction) {
  ReadState& rd = f.rd();
  // A skip of n runs |n| single steps, forward when positive and backward when negative, before
  // the requested step. The skip is cleared first, so an error part-way drops the rest. Example:
  // skip 3 then NEXT fetches four rows forward.
  const long n = rd.skip;
  rd.skip = 0;
  const int skip_direction = n > 0 ? kNext : kPrevious;
  for (long i = 0; i < (n > 0 ? n : -n); ++i) {
    if (int rc = one_step(f, skip_direction); rc != 0) return rc;
  }
  return one_step(f, direction);
}

// The walk reopens from the current row and includes it, so that row is read again.
int replay_walk(SqlFile& f, int direction) {
  f.rd().start = WalkStart::Current;
  return new_walk_statement(f, direction, false);
}

int op_skip(SqlFile& f, Drv_ARG* arg) {
  // Only stores the count; op_step applies it and clears it.
  f.rd().skip = static_cast<long>(arg->value);
  return 0;
}

int get_by_key(SqlFile& f, int key_number, const char* record, const int32_t* nulls) {
  const KeyInfo* key = f.key(key_number);
  if (!key) return kInvalidParameter;
  f.close_walk();
  std::vector<int> params;
  const std::string eq = equality(f.key_template(key_number), f.slot_values(*key, record, nulls),
                                  f.extra_where(key_number), &params);
  const std::string sql =
      place_hint(assemble_get(f.column_list(), f.name(), eq), f.hint_for(key_number), f.db()->kind());
  if (!f.run_select(f.main(), sql, key, params, record, nulls, f.columns().size()))
    return f.failure();
  // The statement is closed after the first row and the direction is set to 0, so the next step
  // opens a new walk. On success that walk starts from the row found.
  f.rd().direction = 0;
  const int rc = read_row(f, false);
  f.main().close(f.caller());
  f.rd().block_row = f.rd().block_rows = 0;
  f.rd().exhausted = false;
  if (rc == 0) f.rd().start = WalkStart::Current;
  return rc;
}

int op_get_key(SqlFile& f, Drv_ARG* arg) {
  if (arg->key < 1 || !f.key(arg->key)) return kInvalidParameter;
  RowCopy values;
  // The values are copied first, because get_by_key reads the found row into the record buffer.
  snapshot(f, &values);
  return get_by_key(f, arg->key, values.record.data(), values.nulls.data());
}

int op_records(SqlFile& f, int op, Drv_ARG* arg) {
  std::string sql;
  if (op == vel::drv::kRecordsKey) {
    const KeyInfo* key = f.key(arg->key);
    if (arg->key < 1 || !key) return kInvalidParameter;
    const KeyTemplate& t = f.key_template(arg->key);
    sql = count_key_statement(t.column_list, t.components.size(), f.name());
  } else {
    const std::string where = f.extra_where(0);
    SelectSpec s;
    s.columns = "COUNT(*)";
    s.table = f.name();
    s.extra_where = where;
    sql = assemble_select(s);
  }
  int64_t n = 0;
  if (int rc = count(f, sql, &n); rc != 0) return rc;
  switch (op) {
    case vel::drv::kBytes: arg->value = static_cast<intptr_t>(n * f.fcb()->record_length); break;
    // Example: with arg->value 10 and 12 rows the answer is 1; with 12 rows and a value of 12 it
    // is 0.
    case vel::drv::kRecordsBelow: arg->value = arg->value < n ? 1 : 0; break;
    default: arg->value = static_cast<intptr_t>(n); break;
  }
  return 0;
}

int op_buffer(SqlFile& f, Drv_ARG* arg) {
  f.set_rows_per_fetch(arg->slot[0]);
  return 0;
}

}  // namespace vel::sql
