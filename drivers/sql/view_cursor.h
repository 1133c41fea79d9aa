// Walking a view on the server: one SELECT over the view's tables, its rows read into
// every table's record buffer.
//
// The cursor runs the plan's SELECT (view_plan.h) on the primary table's connection,
// so that it sees what the program wrote inside its transaction, with its own
// statement handle. Like a table's walk (read_ops.h) it keeps one result set open
// while the direction stays the same, so that a NEXT costs one fetch (one per block
// with BUFFER); a change of direction, a RESET or a write runs a new statement from a
// row's order values (the continuation condition, inclusive) and passes over the row
// it stands on, so that NEXT after PREVIOUS gives the row after the current one.
//
// A row read: every column goes into its table's buffer and NULL indicators; a joined
// table whose columns are all NULL had no matching row: its buffer is cleared as the
// runtime clears it (Vel$CLEAR) and the table stands on no row. Each table with a row
// keeps it as its current row (the read copy PUT compares against), and the runtime's
// bookkeeping learns which tables have a current record. At the end of the rows (33)
// the buffers keep the last row shown.
//
// Position strings (POSITION, RESET, REGET) hold the row's order values, little-endian:
//   4 bytes  total length, this word included
//   4 bytes  the signature of the order they belong to (a new order refuses them: 78)
//   2 bytes  the number of order components
//   per component: the field's bytes as in the record buffer, then 1 when it is NULL
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/sql/sql_file.h"
#include "drivers/sql/view_plan.h"

namespace vel::sql {

class ViewCursor {
 public:
  ViewCursor() = default;
  ~ViewCursor();
  ViewCursor(const ViewCursor&) = delete;
  ViewCursor& operator=(const ViewCursor&) = delete;

  // Takes the plan; the walk starts at the beginning. 0, or 37 when the primary table
  // is not open.
  int start(ViewPlan plan);
  const ViewPlan& plan() const { return plan_; }
  SqlFile& primary() const { return *plan_.tables[0].file; }
  // Frees the statement (when its connection is still the primary table's).
  void close();

  int set();
  // 0, 33 at the end (buffers unchanged), or an error number.
  int step(bool forward);
  int skip(long count);
  int position(std::string* out);
  int reset(std::string_view position);
  int reget(std::string_view position);
  // Before a table of the view is written: the result set closes (and with it its
  // read locks); the next step goes on from the current row.
  void suspend();

  void set_rows_per_fetch(int n);
  bool hold = false;  // HOLD: a dynamic cursor with locking, one row per fetch

 private:
  // A row of the view: every table's record and NULL indicators as read.
  struct Row {
    std::vector<RowCopy> tables;
    bool valid = false;
  };
  enum class Start : uint8_t { Beginning, Values, Current };

  bool connection_alive();
  int execute(const std::string& sql);
  int failure();
  int fetch_row(int* row);
  int read_row(bool pass_current);
  int take_row(int row);
  void decode(int row, size_t column, RowCopy* into);
  bool same_as_current(int row);
  std::vector<SlotValue> slots(const Row& r) const;
  int new_walk(int direction);
  int parse_position(std::string_view text, Row* out);
  void close_result();

  ViewPlan plan_;
  // The statement, on connection conn_; dropped without a call when that connection
  // went away with the primary table.
  std::unique_ptr<Statement> st_ = std::make_unique<Statement>();
  RowBuffer rows_;
  bool laid_out_ = false;
  Connection* conn_ = nullptr;
  uint32_t epoch_ = 0;          // the connection's commit count when the result set opened
  int rows_per_fetch_ = 1;
  int direction_ = 0;           // 1 forward, -1 backward, 0 no result set
  bool exhausted_ = false;
  Start start_ = Start::Beginning;
  Row current_;
  Row start_values_;
  int block_row_ = 0;
  int block_rows_ = 0;
};

}  // namespace vel::sql
