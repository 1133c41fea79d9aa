/*
 * Builds, caches and runs a file's INSERT. build_plan chooses the insertable columns, lays out the
 * value arrays for the current array size and writes the SQL. copy_row fills one row of those
 * arrays from the record. execute_insert sends the first n rows, either as one execution with
 * parameter arrays or as statements that list the rows. op_add ties these together with the
 * identity checks and reads, while flush_pending and set_array_size control when the waiting rows
 * are sent and in what transaction.
 */
#include "drivers/sql/insert_ops.h"

#include <algorithm>

#include "drivers/common/drv.h"
#include "drivers/sql/auto_increment.h"
#include "drivers/sql/sql_file.h"
#include "drivers/sql/transactions.h"
#include "drivers/sql/write_text.h"
#include "runtime/core/error.h"
#include "runtime/core/value.h"

namespace vel::sql {
namespace {

// A read-only column is written only when it is also marked writable; a server-filled column is
// written only with PREAUTOINC, when its value was fetched beforehand.
bool insertable(SqlFile& f, int i, bool pre) {
  const Column& c = f.columns()[i];
  if ((c.flags & kColReadOnly) && !(c.flags & kColWritable)) return false;
  return pre || !is_auto_column(f, i);
}

// Rebuilds the whole plan from scratch. It runs when no plan exists yet, or when the array size no
// longer matches the rows the arrays were laid out for.
void build_plan(SqlFile& f) {
  WriteState& w = f.wr();
  InsertPlan& p = w.plan;
  const bool pre = f.switches().flag(Sw::PreAutoInc, false);
  p.columns.clear();
  p.shapes.clear();
  p.names.clear();
  p.markers.clear();
  for (int i = 0; i < static_cast<int>(f.columns().size()); ++i) {
    if (!insertable(f, i, pre)) continue;
    p.columns.push_back(i);
    p.shapes.push_back(f.columns()[i]);
    p.names.push_back(f.columns()[i].insert_name);
    p.markers.push_back("?");
  }
  if (p.columns.empty()) {
    // PostgreSQL refuses NULL for an identity column; it fills every column by itself
    // from DEFAULT VALUES.
    const bool defaults = f.db()->kind() == Backend::PostgreSql;
    // This path relies on the file having at least one column, because front() names the column of
    // the defaults-only INSERT.
    p.sql = insert_defaults_text(f.name(), f.columns().front().insert_name, defaults);
  } else {
    p.sql = insert_text(f.name(), p.names, p.markers);
  }
  // Listing rows in one statement is used only on PostgreSQL, and only when there are columns to
  // list.
  p.multi_row = f.db()->kind() == Backend::PostgreSql && !p.columns.empty();
  // With the scope switch, and without PREAUTOINC, the identity query travels in the same batch,
  // and read_identity_after reads it from the next result set.
  if (w.has_auto() && !pre && f.switches().flag(Sw::AutoIncScope, false))
    p.sql += ";" + identity_sql(f);
  // A file that is not in array mode still gets a one-row plan, so the single ADD path can use row
  // 0.
  p.rows = std::max(1, f.array_size);
  p.values.layout(p.shapes, p.rows);
  p.pending = 0;
  p.built = true;
  Caller c = f.caller();
  w.insert.reset_params(c);  // the arrays moved
}

// Copies the record's values into row `row` of the value arrays.
void copy_row(SqlFile& f, int row) {
  InsertPlan& p = f.wr().plan;
  const int32_t* nulls = f.nulls();
  for (size_t i = 0; i < p.columns.size(); ++i) {
    // The indicator write_value returns is stored next to each value, so a NULL field is sent as
    // NULL rather than as the record's bytes.
    const Column& col = f.columns()[p.columns[i]];
    *p.values.indicator(i, row) =
        write_value(col, f.record(), nulls[col.field], p.values.data(i, row), f.write_options());
  }
}

// A statement that lists several rows takes at most this many parameters (PostgreSQL
// counts them in 16 bits).
constexpr int kMaxListedParameters = 30000;

// Executes the INSERT for the first `rows` rows of the arrays: one execution with
// parameter arrays, or statements that list the rows.
bool execute_insert(SqlFile& f, int rows) {
  // Allocation comes first on both paths; any step that fails returns false and leaves the error
  // for f.failure().
  WriteState& w = f.wr();
  InsertPlan& p = w.plan;
  const Caller c = f.caller();
  if (!w.insert.allocate(c)) return false;
  // The single-execution path also serves one-row plans on PostgreSQL. Binding is skipped when
  // there are no columns, since the defaults-only INSERT has no markers.
  if (!p.multi_row || p.rows == 1) {
    if (!w.insert.prepare(c, p.sql)) return false;
    if (!p.columns.empty() && !w.insert.bind_param_arrays(c, p.shapes, &p.values)) return false;
    if (!w.insert.set_param_rows(c, rows)) return false;
    return w.insert.execute_update(c);
  }
  // The rows per statement are capped so the parameter count stays within the limit. For example,
  // 7 columns and 10000-row arrays give 30000/7 = 4285 rows per statement, so 10000 rows go as
  // 4285, 4285 and 1430. The max(1, ...) still lets a very wide table send one row at a time.
  const int per_statement =
      std::max(1, std::min(p.rows, kMaxListedParameters / static_cast<int>(p.columns.size())));
  for (int first = 0; first < rows; first += per_statement) {
    const int n = std::min(per_statement, rows - first);
    // Each chunk is prepared again, because the last chunk can list fewer rows than the others and
    // so has a different text.
    if (!w.insert.prepare(c, insert_text(f.name(), p.names, p.markers, n))) return false;
    if (!w.insert.bind_param_arrays(c, p.shapes, &p.values, first, n)) return false;
    if (!w.insert.execute_update(c)) return false;
  }
  return true;
}

// Checks that an identity can be read before anything is inserted.
int check_auto(SqlFile& f) {
  // Runs before anything is written, so a table whose identity cannot be read is refused without a
  // row going in.
  WriteState& w = f.wr();
  if (!w.has_auto()) return 0;
  // settle_auto_columns runs first, because the two checks below depend on what it decides.
  if (int rc = settle_auto_columns(f); rc != 0) return rc;
  if (identity_sql(f).empty()) {
    Vel$setfileerror("80", "The table has auto-increment columns and no AUTOINC statement");
    return kNotSupported;
  }
  if (w.auto_fields.empty()) {
    Vel$setfileerror("80", "The table has no auto-increment column to receive the identity");
    return kNotSupported;
  }
  return 0;
}

int read_identity_after(SqlFile& f) {
  WriteState& w = f.wr();
  // Without the scope switch the identity is read by a separate statement. With it, the identity
  // is the batch's second result set.
  if (!f.switches().flag(Sw::AutoIncScope, false)) return run_identity(f);
  const Caller c = f.caller();
  // When no second result set follows, the statement is closed and the recorded error becomes the
  // result.
  if (!w.insert.more_results(c)) {
    w.insert.close(c);
    return f.failure();
  }
  const int rc = fetch_identity(f, w.insert);
  w.insert.forget();  // the batch left its statement closed: prepare it again
  return rc;
}

}  // namespace

// A field whose indicator is -1 (NULL) but whose bytes are no longer cleared gets indicator 0, so
// a value the program wrote after reading NULL is sent.
void mark_filled_not_null(SqlFile& f) {
  int32_t* nulls = f.nulls();
  for (const Column& c : f.columns()) {
    if (nulls[c.field] != -1) continue;
    if (!is_cleared(FieldRef{c.type, f.record() + c.offset, c.size, c.places})) nulls[c.field] = 0;
  }
}

void adopt_record(SqlFile& f) {
  ReadState& rd = f.rd();
  const Drv_FCB* fcb = f.fcb();
  rd.current.record.assign(f.record(), f.record() + fcb->record_length);
  // At least one null entry is kept even for a file with no fields.
  rd.current.nulls.assign(f.nulls(), f.nulls() + (fcb->field_count ? fcb->field_count : 1));
  rd.current.valid = true;
  rd.has_row = true;
  rd.watched = false;
}

bool has_pending(SqlFile& f) { return f.wr().plan.pending > 0; }

// These operations leave pending array rows waiting, and any other operation sends them first.
bool keeps_pending(int op) {
  switch (op) {
    case vel::drv::kAdd: case vel::drv::kAppend: case vel::drv::kName: case vel::drv::kSend:
    case vel::drv::kSetNull: case vel::drv::kSetNonNull: case vel::drv::kSetProperty:
    case vel::drv::kGetProperty:
      return true;
    default:
      return false;
  }
}

int flush_pending(SqlFile& f) {
  InsertPlan& p = f.wr().plan;
  if (p.pending == 0) return 0;
  // Pending is cleared before executing, so after a failure the rows are not sent a second time.
  const int rows = p.pending;
  p.pending = 0;
  // Outside a transaction the rows go in a short one of their own: all or none of
  // them, and one commit instead of one per row.
  Database* db = f.db();
  Connection* conn = f.connection();
  // A private transaction is opened only when the database supports transactions and the
  // connection has none open.
  const bool own = db->has_transactions() && !db->in_transaction(conn);
  const CallContext ctx = f.caller().ctx;
  if (own && !db->begin_transaction(conn, ctx)) return f.failure();
  const bool done = execute_insert(f, rows);
  if (!own) return done ? 0 : f.failure();
  // The failure code is read before the rollback; the rollback then runs with throwaway
  // diagnostics, so its own errors cannot replace the insert's error.
  if (!done) {
    const int rc = f.failure();
    DiagState quiet;
    CallContext q = ctx;
    q.diag = &quiet;
    q.set_file_error = false;
    db->end_transaction(conn, false, q);
    return rc;
  }
  return db->end_transaction(conn, true, ctx) ? 0 : f.failure();
}

int set_array_size(SqlFile& f, int rows) {
  const int rc = flush_pending(f);
  // A negative size counts as 0 and ends array mode. The next ADD rebuilds the plan, because the
  // plan's row count no longer matches max(1, array_size).
  f.array_size = std::max(0, rows);
  f.wr().forget_insert();
  return rc;
}

// The order matters: identity checks first, then the NULL marks, then the pre-insert identity so
// its values reach the record before copy_row, then the plan.
int op_add(SqlFile& f) {
  WriteState& w = f.wr();
  const bool array = f.array_size > 0;
  const bool pre = f.switches().flag(Sw::PreAutoInc, false);
  if (int rc = check_auto(f); rc != 0) return rc;
  note_write(f);
  mark_filled_not_null(f);
  if (pre && w.has_auto()) {
    if (int rc = run_identity(f); rc != 0) return rc;
  }
  if (!w.plan.built || w.plan.rows != std::max(1, f.array_size)) build_plan(f);
  InsertPlan& p = w.plan;
  // In array mode the row is only copied. The flush happens on the ADD that fills the last slot:
  // with array_size 3, the first two ADDs return 0 and the third sends all three rows.
  if (array) {
    copy_row(f, p.pending++);
    // In array mode no identity is read and the record does not become the read copy.
    return p.pending == p.rows ? flush_pending(f) : 0;
  }
  copy_row(f, 0);
  if (!execute_insert(f, 1)) return f.failure();
  // Identities are read after a single-row insert unless PREAUTOINC already fetched them.
  if (w.has_auto() && !pre) {
    if (int rc = read_identity_after(f); rc != 0) return rc;
  }
  adopt_record(f);
  return 0;
}

}  // namespace vel::sql
