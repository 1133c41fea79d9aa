/*
 * Implements the view cursor. start stores a plan. step reads on from the open result set, or
 * closes it and runs new_walk, which builds a SELECT from a starting row. Every row passes through
 * fetch_row and take_row into the tables' buffers. The statement, the block counters, the
 * direction and the commit epoch are shared among the methods. connection_alive runs before any
 * use of st_, because it replaces the statement when the primary table's connection has changed.
 * position writes the position strings that parse_position reads back for reset and reget.
 */
#include "drivers/sql/view_cursor.h"

#include <cstring>

#include "drivers/common/drv_helpers.h"
#include "drivers/common/drv_services.h"
#include "drivers/sql/convert.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"
#include "runtime/core/value.h"

// Services of the runtime, resolved when it loads the driver; absent in the driver's
// own unit tests.
#pragma weak Vel$CLEAR
#pragma weak drv_update_state

namespace vel::sql {
namespace {

// The operation code that drv_update_state is given for every row read.
constexpr int kNextOp = 24;
// The header is 4 bytes of length, 4 of signature and 2 of component count.
constexpr size_t kPositionHeader = 10;

// memcpy reads the word without any alignment requirement.
uint32_t load_u32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void append_u32(std::string* s, uint32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  s->append(b, 4);
}

// Copies record_length bytes and field_count NULL flags. At least one flag is copied, even for a
// file with no fields.
void snapshot(SqlFile& f, RowCopy* copy) {
  const Drv_FCB* fcb = f.fcb();
  copy->record.assign(f.record(), f.record() + fcb->record_length);
  const int32_t* n = f.nulls();
  copy->nulls.assign(n, n + (fcb->field_count ? fcb->field_count : 1));
  copy->valid = true;
}

void note_state(Drv_FCB* fcb, int op, int rc) {
  // The runtime's hook is weak, so without the runtime nothing is reported.
  if (drv_update_state) drv_update_state(fcb, op, rc);
}

}  // namespace

ViewCursor::~ViewCursor() { close(); }

int ViewCursor::start(ViewPlan plan) {
  // close_result runs before the plan is replaced, because it works through the old plan's primary
  // table. The new plan is kept even when the result is kFileNotOpen.
  close_result();
  plan_ = std::move(plan);
  laid_out_ = false;
  direction_ = 0;
  exhausted_ = false;
  start_ = Start::Beginning;
  current_ = Row{};
  start_values_ = Row{};
  if (!primary().is_open()) return kFileNotOpen;
  return 0;
}

bool ViewCursor::connection_alive() {
  // A plan with no tables has no primary, so the statement is left alone.
  if (plan_.tables.empty()) return false;
  SqlFile& p = primary();
  Connection* c = p.is_open() ? p.connection() : nullptr;
  if (c != conn_) {  // the statement belonged to a connection that is gone
    // The old statement is dropped without any ODBC call, since its connection no longer exists.
    // Bindings must then be laid out again.
    st_ = std::make_unique<Statement>();
    laid_out_ = false;
    direction_ = 0;
    conn_ = c;
  }
  return c != nullptr;
}

// Closes only the cursor. The statement stays allocated and bound for the next execute.
void ViewCursor::close_result() {
  if (connection_alive()) st_->close(primary().caller());
  direction_ = 0;
  exhausted_ = false;
  block_row_ = block_rows_ = 0;
}

void ViewCursor::close() {
  if (connection_alive()) st_->free(primary().caller());
  st_ = std::make_unique<Statement>();
  laid_out_ = false;
  direction_ = 0;
}

// Clamps to 1..10000. Example: 0 gives 1, and 20000 gives 10000.
void ViewCursor::set_rows_per_fetch(int n) {
  if (n < 1) n = 1;
  if (n > 10000) n = 10000;
  rows_per_fetch_ = n;
}

int ViewCursor::failure() { return primary().failure(); }

// The order of steps is close, allocate, cursor type, prepare, then rows per fetch. The buffer is
// laid out again when the granted row count differs from the last layout. The epoch is stored so
// that step can tell when a commit has happened since.
int ViewCursor::execute(const std::string& sql) {
  if (!connection_alive()) return kFileNotOpen;
  SqlFile& p = primary();
  const Caller c = p.caller();
  st_->close(c);
  if (!st_->allocate(c)) return failure();
  st_->set_cursor(c, hold);
  if (!st_->prepare(c, sql)) return failure();
  const int rows = st_->set_rows(c, hold ? 1 : rows_per_fetch_);
  if (!laid_out_ || rows_.rows() != rows) {
    st_->unbind(c);
    rows_.layout(plan_.columns, rows);
    laid_out_ = true;
  }
  // For a bind_col_order of 2 or more, columns are bound after execution instead of before.
  const bool after = p.db()->bind_col_order() >= 2;
  if (!after && !st_->bind_columns(c, plan_.columns, plan_.columns.size(), &rows_)) return failure();
  if (!st_->execute(c)) return failure();
  if (after && !st_->bind_columns(c, plan_.columns, plan_.columns.size(), &rows_)) return failure();
  block_row_ = block_rows_ = 0;
  exhausted_ = false;
  epoch_ = conn_->epoch.load();
  return 0;
}

// Rows of a fetched block are handed out without further calls. Example: with 50 rows per fetch
// and 50 rows received, the next 49 calls only advance block_row_. A fetch that returns no data or
// zero rows marks the walk exhausted.
int ViewCursor::fetch_row(int* row) {
  if (block_row_ >= block_rows_) {
    SqlFile& p = primary();
    const Caller c = p.caller();
    SQLULEN got = 0;
    const SQLRETURN r = st_->fetch(c, st_->rows(), &got);
    if (r == SQL_NO_DATA || (ok(r) && got == 0)) {
      exhausted_ = true;
      return kRecordNotAvailable;
    }
    if (!ok(r)) return failure();
    // A 01S01 warning is turned into kDriverError unless the IgnoreTruncation switch is set, which
    // defaults to off.
    if (r == SQL_SUCCESS_WITH_INFO && p.diag.state_is("01S01") &&
        !p.switches().flag(Sw::IgnoreTruncation, false)) {
      Vel$setfileerror(p.diag.sqlstate, p.diag.cleaned().c_str());
      return kDriverError;
    }
    block_rows_ = static_cast<int>(got);
    block_row_ = 0;
  }
  *row = block_row_++;
  return 0;
}

// Decodes into a private copy instead of the table's buffer, so the program's record is untouched.
void ViewCursor::decode(int row, size_t k, RowCopy* into) {
  const Column& c = plan_.columns[k];
  const SqlFile& f = *plan_.tables[plan_.column_table[k]].file;
  read_value(c, rows_.data(k, row), *rows_.indicator(k, row), into->record.data(), &into->nulls[c.field],
             f.write_options());
}

// Compares only the order components, byte for byte, against the current row. The NULL flag is
// ignored for coalesced components, because their buffer holds the cleared value.
bool ViewCursor::same_as_current(int row) {
  if (!current_.valid) return false;
  Row scratch = current_;
  for (const ViewOrderPart& p : plan_.order) {
    const ViewTable& t = plan_.tables[p.table];
    const Column& c = t.file->columns()[p.column];
    RowCopy& s = scratch.tables[p.table];
    const RowCopy& cur = current_.tables[p.table];
    decode(row, t.first_column + p.column, &s);
    if (!p.coalesced && s.nulls[c.field] != cur.nulls[c.field]) return false;
    if (std::memcmp(s.record.data() + c.offset, cur.record.data() + c.offset, c.size) != 0) return false;
  }
  return true;
}

int ViewCursor::take_row(int row) {
  int rc = 0;
  // Every column is read even after an overflow. rc keeps the first overflow's error, and the
  // field error names that column.
  for (size_t k = 0; k < plan_.columns.size(); ++k) {
    const Column& c = plan_.columns[k];
    SqlFile& f = *plan_.tables[plan_.column_table[k]].file;
    if (read_value(c, rows_.data(k, row), *rows_.indicator(k, row), f.record(), &f.nulls()[c.field],
                   f.write_options()) == ReadStatus::Overflow && rc == 0) {
      DFSetFielderror(f.fcb(), kInvalidFieldType, c.field + 1, "SIZE");
      rc = kInvalidFieldType;
    }
  }
  current_.tables.resize(plan_.tables.size());
  for (size_t t = 0; t < plan_.tables.size(); ++t) {
    SqlFile& f = *plan_.tables[t].file;
    // The snapshot is taken before an absent table's buffer is cleared, so current_ keeps the
    // values as read.
    snapshot(f, &current_.tables[t]);
    // The primary table (t == 0) always counts as having a row. A joined table is absent only when
    // every one of its columns is SQL_NULL_DATA.
    bool absent = t > 0;
    const size_t first = plan_.tables[t].first_column, n = f.columns().size();
    for (size_t k = first; k < first + n && absent; ++k) absent = *rows_.indicator(k, row) == SQL_NULL_DATA;
    if (absent) {  // an outer join without a matching row: a cleared buffer
      if (Vel$CLEAR) Vel$CLEAR(f.fcb(), 0);
      f.rd().has_row = false;
      f.rd().current.valid = false;
      note_state(f.fcb(), kNextOp, kRecordNotAvailable);
    } else {
      f.keep_current();
      note_state(f.fcb(), kNextOp, 0);
    }
  }
  current_.valid = true;
  return rc;
}

int ViewCursor::read_row(bool pass_current) {
  int row = 0;
  int rc = fetch_row(&row);
  if (rc != 0) return rc;
  // A continuation condition includes the row it starts from, so a row equal to the current one is
  // passed over, at most once.
  if (pass_current && same_as_current(row)) {
    rc = fetch_row(&row);
    if (rc != 0) return rc;
  }
  return take_row(row);
}

// Builds one SQL literal per order component. A no_case component is compared upper-cased and
// quoted. A literal that comes out as "NULL" is also treated as null.
std::vector<SlotValue> ViewCursor::slots(const Row& r) const {
  std::vector<SlotValue> out;
  for (const ViewOrderPart& p : plan_.order) {
    const SqlFile& f = *plan_.tables[p.table].file;
    const Column& c = f.columns()[p.column];
    const RowCopy& copy = r.tables[p.table];
    SlotValue v;
    // A coalesced component compares its cleared value (the buffer holds it for NULL).
    const int32_t null_flag = p.coalesced ? 0 : copy.nulls[c.field];
    v.null = null_flag == -1;
    if (!v.null) {
      if (p.no_case) {
        const FieldRef ref{c.type, const_cast<char*>(copy.record.data()) + c.offset, c.size, c.places};
        v.marker = quote_literal(upper(clipped(load_text(ref))));
      } else {
        v.marker = literal_value(c, copy.record.data(), null_flag, f.write_options());
      }
      v.null = v.marker == "NULL";
    }
    out.push_back(std::move(v));
  }
  return out;
}

// Starts from the current row, which is passed over, or from a RESET's values, which are included,
// or from the beginning.
int ViewCursor::new_walk(int direction) {
  const Row* from = nullptr;
  bool pass_current = false;
  if (start_ == Start::Current && current_.valid) {
    from = &current_;
    pass_current = true;
  } else if (start_ == Start::Values) {
    from = &start_values_;
  }
  if (from && plan_.grouped) return kNotSupported;  // groups have no place to go on from
  ViewSelect s = plan_.select;
  const bool forward = direction > 0;
  if (from) s.position = continuation(plan_.order_template, forward, slots(*from), nullptr);
  s.order_by = forward ? plan_.order_template.order_forward : plan_.order_template.order_backward;
  // A new walk always continues from the current row afterwards.
  if (const int rc = execute(assemble_view_select(s))) return rc;
  direction_ = direction;
  start_ = Start::Current;
  return read_row(pass_current);
}

int ViewCursor::set() {
  close_result();
  start_ = Start::Beginning;
  return 0;
}

int ViewCursor::step(bool forward) {
  const int direction = forward ? 1 : -1;
  if (!connection_alive()) return kFileNotOpen;
  // The open result set is reused only in the same direction, while it is still open and no commit
  // has happened since it opened. Otherwise a fresh SELECT starts from the current row.
  if (direction_ == direction && st_->open() && conn_->epoch.load() == epoch_) {
    if (exhausted_) return kRecordNotAvailable;
    return read_row(false);
  }
  close_result();
  return new_walk(direction);
}

int ViewCursor::skip(long count) {
  // Example: -3 makes three backward steps, and 0 does nothing. It stops at the first nonzero
  // code.
  for (long i = 0; i < (count < 0 ? -count : count); ++i)
    if (const int rc = step(count > 0)) return rc;
  return 0;
}

void ViewCursor::suspend() {
  close_result();
  // Without a valid current row, start_ is left as it was.
  if (current_.valid) start_ = Start::Current;
}

// Example: one 4-byte component gives a body of 4 + 2 + 4 + 1 = 11 bytes. The length word then
// reads 15, which is kPositionHeader plus 5.
int ViewCursor::position(std::string* out) {
  if (!current_.valid) {
    Vel$setfileerror("33", "The view stands on no row");
    return kRecordNotAvailable;
  }
  std::string body;
  append_u32(&body, plan_.signature);
  const uint16_t n = static_cast<uint16_t>(plan_.order.size());
  body.append(reinterpret_cast<const char*>(&n), 2);
  for (const ViewOrderPart& p : plan_.order) {
    const Column& c = plan_.tables[p.table].file->columns()[p.column];
    const RowCopy& copy = current_.tables[p.table];
    body.append(copy.record.data() + c.offset, c.size);
    body += static_cast<char>(copy.nulls[c.field] == -1 ? 1 : 0);
  }
  out->clear();
  append_u32(out, static_cast<uint32_t>(4 + body.size()));
  *out += body;
  return 0;
}

int ViewCursor::parse_position(std::string_view text, Row* out) {
  const auto refuse = [](const char* why) {
    Vel$setfileerror("78", why);
    return kInvalidParameter;
  };
  // The length word must equal the string's size exactly.
  if (text.size() < kPositionHeader || load_u32(text.data()) != text.size())
    return refuse("not a position of this view");
  if (load_u32(text.data() + 4) != plan_.signature)
    return refuse("the position was not taken in the view's present order");
  uint16_t n = 0;
  std::memcpy(&n, text.data() + 8, 2);
  size_t need = kPositionHeader;
  // The expected size follows from the present plan: 10 plus each component's size plus one NULL
  // byte.
  for (const ViewOrderPart& p : plan_.order) need += plan_.tables[p.table].file->columns()[p.column].size + 1;
  if (n != plan_.order.size() || need != text.size()) return refuse("not a position of this view");
  // The tables' records as they stand, with the components' values put in.
  out->tables.resize(plan_.tables.size());
  // Fields outside the order keep the tables' present buffer contents.
  for (size_t t = 0; t < plan_.tables.size(); ++t) snapshot(*plan_.tables[t].file, &out->tables[t]);
  size_t at = kPositionHeader;
  for (const ViewOrderPart& p : plan_.order) {
    const Column& c = plan_.tables[p.table].file->columns()[p.column];
    RowCopy& copy = out->tables[p.table];
    std::memcpy(copy.record.data() + c.offset, text.data() + at, c.size);
    copy.nulls[c.field] = text[at + c.size] ? -1 : 0;
    at += c.size + 1;
  }
  out->valid = true;
  return 0;
}

// The next step starts a new walk that includes the row at the position. It does not pass it over.
int ViewCursor::reset(std::string_view text) {
  Row r;
  if (const int rc = parse_position(text, &r)) return rc;
  if (plan_.grouped) return kNotSupported;
  close_result();
  start_values_ = std::move(r);
  start_ = Start::Values;
  return 0;
}

int ViewCursor::reget(std::string_view text) {
  Row r;
  if (const int rc = parse_position(text, &r)) return rc;
  if (plan_.grouped) return kNotSupported;
  close_result();
  ViewSelect s = plan_.select;
  // Selects only rows equal to the position in every order component, then reads one row and
  // closes the result set.
  s.position = "(" + equality(plan_.order_template, slots(r), "", nullptr) + ")";
  if (const int rc = execute(assemble_view_select(s))) return rc;
  int rc = read_row(false);
  close_result();
  if (rc == kRecordNotAvailable) {
    Vel$setfileerror("35", "The row of the position is no longer there");
    return kRecordNotFound;
  }
  // After a successful reget, the next step continues from that row.
  if (rc == 0) start_ = Start::Current;
  return rc;
}

}  // namespace vel::sql
