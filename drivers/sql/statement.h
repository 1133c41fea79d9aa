// One ODBC statement handle of a file and the calls made on it: prepare, execute,
// bind result columns (column-wise arrays, one row or a block), bind parameters,
// fetch one row or a block, close.
//
// Statement texts are Windows-1250 like everything the program writes; for a back
// end that keeps text in UTF-8 (SQLite) the whole text is converted on its way out,
// literals included. The trace shows each text after "for" on its "Preparing" or
// "Executing" line.
#pragma once
#include <sql.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/sql/binding.h"
#include "drivers/sql/call.h"
#include "drivers/sql/columns.h"

namespace vel::sql {

// What a statement needs from its file for each call.
struct Caller {
  CallContext ctx;
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
  bool sql_utf8 = false;    // statement texts go out as UTF-8
  bool bind_data = false;   // the trace shows bound values
  // Closing a result set must free the handle: the ODBC driver keeps the server
  // statement (and its read lock) alive after SQL_CLOSE (SQLite with StepAPI).
  bool drop_on_close = false;
};

// One parameter: the column whose value it carries.
struct ParamSlot {
  int column = 0;
};

class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  SQLHSTMT handle() const { return h_; }
  bool allocated() const { return h_ != nullptr; }
  bool open() const { return open_; }  // a result set is open

  bool allocate(const Caller& c);
  void free(const Caller& c);
  // Closes the open result set ("Closing"); nothing when none is open. With
  // Caller::drop_on_close the handle is freed (allocate() makes a new one).
  void close(const Caller& c);
  // Forgets what was prepared (the next prepare sends the text again).
  void forget() { prepared_.clear(); }

  // Prepares the text unless it is the one prepared last.
  bool prepare(const Caller& c, const std::string& sql);
  bool execute(const Caller& c);
  bool execute_direct(const Caller& c, const std::string& sql);
  // Executes the prepared text of a statement that returns no rows (INSERT, UPDATE,
  // DELETE): no result set is left open, so the prepared text stays for the next
  // execution. "No data" (nothing changed) is success.
  bool execute_update(const Caller& c);
  // The rows the last execution changed ("Number of rows effected by"); -1 unknown.
  SQLLEN row_count(const Caller& c);
  // Moves to the next result set of a batch ("Getting More Results for"); false when
  // there is none or the call failed.
  bool more_results(const Caller& c);

  // Sets the rows each block fetch reads; returns the number the driver accepted
  // (1 when it reads row by row only: that is not an error).
  int set_rows(const Caller& c, int rows);
  int rows() const { return rows_; }
  // Binds the first `count` columns to the buffer's arrays (column-wise). Nothing is
  // called when the same binding is in place.
  bool bind_columns(const Caller& c, const std::vector<Column>& columns, size_t count,
                    RowBuffer* buffer);
  // Drops the column binding ("Unbinding Columns").
  void unbind(const Caller& c);
  bool columns_bound() const { return bound_count_ > 0; }

  // Binds one input parameter per slot, each to its own buffer; returns false on a
  // failure. The buffers are rewritten with write_params before each execution.
  bool bind_params(const Caller& c, const std::vector<Column>& columns,
                   const std::vector<ParamSlot>& params);
  // Drops every parameter binding ("Resetting Parameters").
  void reset_params(const Caller& c);
  // Binds the values of `values` (columns described by `shapes`) as parameters. With
  // `grid_rows` 0, parameter i to column i of the arrays (column-wise, values->rows()
  // rows: array insert, one execution per parameter set). Otherwise rows first_row ..
  // first_row + grid_rows - 1, one parameter per value, row after row (a statement
  // that lists several rows). Nothing is called when that binding is in place.
  bool bind_param_arrays(const Caller& c, const std::vector<Column>& shapes, RowBuffer* values,
                         int first_row = 0, int grid_rows = 0);
  // The rows of parameter values the next execution sends ("Setting Parameter count
  // to "); 1 unless arrays are bound.
  bool set_param_rows(const Caller& c, int rows);
  char* param_data(size_t i) { return params_.get() + param_offsets_[i]; }
  SQLLEN* param_indicator(size_t i) { return &param_ind_[i]; }
  size_t param_count() const { return param_offsets_.size(); }

  // Fetches the next row (rows == 1) or block. Returns the ODBC code; *got rows.
  SQLRETURN fetch(const Caller& c, int rows, SQLULEN* got);

  // Cursor type and concurrency for the next execution (HOLD: dynamic and locking).
  void set_cursor(const Caller& c, bool dynamic);

 private:
  SQLHSTMT h_ = nullptr;
  bool open_ = false;
  std::string prepared_;
  size_t bound_count_ = 0;
  int bound_rows_ = 0;
  RowBuffer* bound_buffer_ = nullptr;
  std::vector<ParamSlot> bound_params_;
  std::unique_ptr<char[]> params_;
  std::vector<size_t> param_offsets_;
  std::vector<SQLLEN> param_ind_;
  std::vector<SQLUSMALLINT> row_status_;
  RowBuffer* param_arrays_ = nullptr;  // bind_param_arrays' buffer
  int param_array_rows_ = 0;
  int param_first_row_ = 0;
  int param_grid_rows_ = 0;
  int param_rows_ = 1;
  SQLULEN params_done_ = 0;
  bool dynamic_ = false;
  int rows_ = 1;
};

}  // namespace vel::sql
