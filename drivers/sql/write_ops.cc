/*
 * Carries out PUT, DELETE, EMPTY and DUPLICATE against the server, using the file's read state
 * (f.rd()), its write statements (f.wr()) and the auxiliary statement with its row buffer. PUT and
 * DELETE find the row through the identifying key, with values taken from the read copy rather
 * than the record; row_condition builds that WHERE text and its parameters. select_by_key runs a
 * key's equality SELECT on the auxiliary statement and leaves that statement open. Its callers
 * close it: watch_check after comparing fetched values, and duplicate_in straight away. row_missed
 * turns an affected-row count of 0 into the row-gone error.
 */
#include "drivers/sql/write_ops.h"

#include <cstring>

#include "drivers/sql/auto_increment.h"
#include "drivers/sql/insert_ops.h"
#include "drivers/sql/select_text.h"
#include "drivers/sql/sql_file.h"
#include "drivers/sql/transactions.h"
#include "drivers/sql/write_text.h"
#include "runtime/core/error.h"
#include "runtime/core/value.h"

namespace vel::sql {
namespace {

// A column differs when exactly one side is NULL (indicator -1) or its bytes at the column's
// offset differ. The bytes are compared even when both sides are NULL.
bool differs(const Column& c, const char* a, const int32_t* an, const char* b, const int32_t* bn) {
  if ((an[c.field] == -1) != (bn[c.field] == -1)) return true;
  return std::memcmp(a + c.offset, b + c.offset, c.size) != 0;
}

bool updatable(SqlFile& f, int i) {
  const Column& c = f.columns()[i];
  // A read-only column is skipped unless it is also flagged writable. A column the server fills is
  // never put in a SET list.
  if ((c.flags & kColReadOnly) && !(c.flags & kColWritable)) return false;
  return !is_auto_column(f, i);
}

bool empty_field(SqlFile& f, const Column& c, const char* record, const int32_t* nulls) {
  return nulls[c.field] == -1 || is_cleared(FieldRef{c.type, const_cast<char*>(record) + c.offset,
                                                     c.size, c.places});
}

int no_identifying_key() {
  Vel$setfileerror("80", "The table has no key that identifies its rows");
  return kNotSupported;
}

int row_gone() {
  Vel$setfileerror("35", "The row is no longer there: another user deleted it or changed its key");
  return kRecordNotFound;
}

// The identifying key's condition with the read copy's values (NOWHERE fields left
// out); its parameters are appended to *params.
std::string row_condition(SqlFile& f, const KeyInfo& key, const RowCopy& copy,
                          std::vector<ParamValue>* params) {
  // With bound constants each value becomes "?" plus a ParamValue. Otherwise the literal text goes
  // straight into the condition.
  const bool bind = f.db()->bind_constants();
  std::vector<TemplateComponent> comps;
  std::vector<SlotValue> values;
  std::vector<int> columns;
  for (const KeyComponent& kc : key.components) {
    const Column& col = f.columns()[kc.column];
    // NOWHERE columns are left out of the condition. If every key column is NOWHERE, the result is
    // empty, and callers check for that.
    if (col.flags & kColNoWhere) continue;
    comps.push_back({col.name, kc.descending, col.type});
    SlotValue v;
    v.null = copy.nulls[col.field] == -1;
    if (!v.null)
      v.marker = bind ? "?" : literal_value(col, copy.record.data(), copy.nulls[col.field], f.write_options());
    values.push_back(std::move(v));
    columns.push_back(kc.column);
  }
  std::vector<int> used;
  // equality reports in `used` the slots that took a marker, and only those get a parameter. For
  // key (a,b) with b NULL, used is {0}, so one parameter is added for a. The parameters point into
  // the read copy, so a PUT that changes the key still matches the old row.
  const std::string eq = equality(build_key_template(std::move(comps), false), values, "", &used);
  for (int i : used) params->push_back(ParamValue{columns[i], copy.record.data(), copy.nulls.data()});
  return eq;
}

// Runs the key's equality SELECT with the values of (record, nulls) on the auxiliary
// statement. *found: a row came; its values are in the auxiliary row buffer.
int select_by_key(SqlFile& f, const KeyInfo& key, const char* record, const int32_t* nulls,
                  bool* found) {
  std::vector<int> params;
  // The values come from the record and nulls passed in. This is the read copy for WATCH and the
  // current record for DUPLICATE.
  const std::string eq = equality(f.key_template(key.number), f.slot_values(key, record, nulls), "", &params);
  const std::string sql = assemble_get(f.column_list(), f.name(), eq);
  *found = false;
  if (!f.run_select(f.aux(), sql, &key, params, record, nulls, f.columns().size(), &f.aux_rows()))
    return f.failure();
  const Caller c = f.caller();
  SQLULEN got = 0;
  // At most one row is fetched. SQL_NO_DATA is not an error and only leaves *found false; any
  // other failure closes the statement.
  const SQLRETURN r = f.aux().fetch(c, 1, &got);
  if (!ok(r) && r != SQL_NO_DATA) {
    f.aux().close(c);
    return f.failure();
  }
  *found = ok(r) && got > 0;
  return 0;
}

// WATCH: the row as the server has it now against the read copy.
int watch_check(SqlFile& f, const KeyInfo& key) {
  const RowCopy& copy = f.rd().current;
  bool found = false;
  if (int rc = select_by_key(f, key, copy.record.data(), copy.nulls.data(), &found); rc != 0) return rc;
  // A row that can no longer be found counts as changed.
  bool changed = !found;
  if (found) {
    RowCopy now = copy;
    bool marked = false;
    // If any column carries the WATCH flag, only flagged columns are compared; otherwise every
    // column is. The loop stops at the first difference.
    for (const Column& c : f.columns()) marked |= (c.flags & kColWatch) != 0;
    for (size_t i = 0; i < f.columns().size() && !changed; ++i) {
      const Column& c = f.columns()[i];
      if (marked && !(c.flags & kColWatch)) continue;
      read_value(c, f.aux_rows().data(i, 0), *f.aux_rows().indicator(i, 0), now.record.data(),
                 &now.nulls[c.field], f.write_options());
      changed = differs(c, now.record.data(), now.nulls.data(), copy.record.data(), copy.nulls.data());
    }
  }
  f.aux().close(f.caller());
  if (!changed) return 0;
  Vel$setfileerror("89", "The row was changed by another user since it was read");
  return kRecordChanged;
}

// The rows the last write changed; 0 means the row was not found. MySQL counts rows
// whose values really changed, so there 0 proves nothing.
bool row_missed(SqlFile& f, Statement& st) {
  const SQLLEN n = st.row_count(f.caller());
  return n == 0 && f.db()->kind() != Backend::MySql;
}

int duplicate_in(SqlFile& f, const KeyInfo& key, bool* found) {
  *found = false;
  // A key that allows duplicates never reports one, and no statement runs for it.
  if (key.duplicates) return 0;
  const char* record = f.record();
  const int32_t* nulls = f.nulls();
  if (key.optional) {
    bool all_empty = true;
    for (const KeyComponent& kc : key.components)
      all_empty &= empty_field(f, f.columns()[kc.column], record, nulls);
    if (all_empty) return 0;
  }
  const ReadState& rd = f.rd();
  // If every component equals the read copy, the row being changed keeps its own value, so no
  // SELECT is needed.
  if (rd.has_row && rd.current.valid) {
    bool same = true;
    for (const KeyComponent& kc : key.components)
      same &= !differs(f.columns()[kc.column], record, nulls, rd.current.record.data(),
                       rd.current.nulls.data());
    if (same) return 0;  // the row being changed keeps its own value
  }
  const int rc = select_by_key(f, key, record, nulls, found);
  f.aux().close(f.caller());
  return rc;
}

}  // namespace

int op_put(SqlFile& f) {
  ReadState& rd = f.rd();
  // PUT needs a valid read copy; without one it returns kRecordNotAvailable before anything else.
  if (!rd.has_row || !rd.current.valid) return kRecordNotAvailable;
  mark_filled_not_null(f);
  const RowCopy& copy = rd.current;
  const std::vector<Column>& cols = f.columns();
  std::vector<int> changed;
  for (int i = 0; i < static_cast<int>(cols.size()); ++i)
    if (differs(cols[i], f.record(), f.nulls(), copy.record.data(), copy.nulls.data())) changed.push_back(i);
  // No changed column means no statement and success, even for a table without an identifying key.
  if (changed.empty()) return 0;
  const KeyInfo* key = f.identifying_key();
  if (!key) return no_identifying_key();
  if (rd.watched) {
    if (int rc = watch_check(f, *key); rc != 0) return rc;
  }
  const bool bind = f.db()->bind_constants();
  std::vector<SetItem> items;
  std::vector<ParamValue> params;
  for (int i : changed) {
    // Changed columns that cannot be updated are dropped. If none remain, PUT returns 0 without
    // writing and without note_write.
    if (!updatable(f, i)) continue;
    const Column& c = cols[i];
    SetItem item{c.update_name, "", sends_null(c, f.record(), f.nulls()[c.field], f.write_options())};
    if (!item.null) {
      item.value = bind ? "?" : literal_value(c, f.record(), f.nulls()[c.field], f.write_options());
      // SET parameters are pushed first and row_condition appends the WHERE parameters after them.
      // This matches the order of the markers in the UPDATE text.
      if (bind) params.push_back(ParamValue{i, f.record(), f.nulls()});
    }
    items.push_back(std::move(item));
  }
  if (items.empty()) return 0;
  note_write(f);
  const std::string cond = row_condition(f, *key, copy, &params);
  if (cond.empty()) return no_identifying_key();  // every key field is NOWHERE
  Statement& st = f.wr().update;
  if (!f.execute_write(st, update_text(f.name(), items, cond), params)) return f.failure();
  // When no row was hit, the record is not adopted and the read copy stays as it was.
  if (row_missed(f, st)) return row_gone();
  adopt_record(f);
  return 0;
}

int op_delete(SqlFile& f) {
  ReadState& rd = f.rd();
  // DELETE checks for a key before checking for a current row, so a table without an identifying
  // key gives the no-key error even when nothing was read.
  const KeyInfo* key = f.identifying_key();
  if (!key) return no_identifying_key();
  if (!rd.has_row || !rd.current.valid) return kRecordNotAvailable;
  note_write(f);
  std::vector<ParamValue> params;
  const std::string cond = row_condition(f, *key, rd.current, &params);
  if (cond.empty()) return no_identifying_key();
  Statement& st = f.wr().remove;
  if (!f.execute_write(st, delete_text(f.name(), cond), params)) return f.failure();
  if (row_missed(f, st)) return row_gone();
  // After the row is deleted, its key fields in the record are cleared and their NULL indicators
  // are set to 0.
  for (const KeyComponent& kc : key->components) {
    const Column& c = f.columns()[kc.column];
    clear_field(FieldRef{c.type, f.record() + c.offset, c.size, c.places});
    f.nulls()[c.field] = 0;
  }
  rd.has_row = false;
  rd.watched = false;
  return 0;
}

int op_empty(SqlFile& f) {
  note_write(f);
  // The walk is closed first. The unconditional DELETE then runs directly on the auxiliary
  // statement with no parameters.
  f.close_walk();
  Statement& st = f.aux();
  const Caller c = f.caller();
  if (!st.allocate(c) || !st.execute_direct(c, empty_text(f.name()))) return f.failure();
  st.close(c);
  f.rd().has_row = false;
  return 0;
}

int op_duplicate(SqlFile& f, int op, Drv_ARG* arg) {
  // value starts at 0, so an error or an early return reports no duplicate.
  arg->value = 0;
  bool found = false;
  if (op == vel::drv::kDuplicateKey) {
    const KeyInfo* key = f.key(arg->key);
    // Key numbers start at 1; a number below 1 or one without a key gives kInvalidParameter.
    if (arg->key < 1 || !key) return kInvalidParameter;
    const int rc = duplicate_in(f, *key, &found);
    arg->value = found ? 1 : 0;
    return rc;
  }
  // Every key is tried in turn, and keys that allow duplicates pass at once. The first duplicate
  // found stops the loop with value 1, and any error is returned as it came.
  for (const KeyInfo& key : f.keys()) {
    if (int rc = duplicate_in(f, key, &found); rc != 0) return rc;
    if (found) {
      arg->value = 1;
      break;
    }
  }
  return 0;
}

}  // namespace vel::sql
