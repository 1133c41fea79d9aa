/*
 * Wraps one ODBC statement handle and caches what was last done on it, so that repeated calls skip
 * work already in place. The cached state is the prepared text, the column binding, the parameter
 * binding, the rowset size and the cursor type, and each is compared before the ODBC call is made.
 * free() clears that cache along with the handle. prepare() and execute_direct() close any open
 * result set first. Parameter and column binding each need an allocated handle, so one of those
 * two calls must come before them.
 */
#include "drivers/sql/statement.h"

#include <sqlext.h>

#include "drivers/common/drv_trace.h"
#include "drivers/sql/convert.h"
#include "drivers/sql/odbc_api.h"
#include "runtime/core/text.h"

namespace vel::sql {
namespace {

// Before a handle exists (allocation), the statement part is null and only the caller's
// environment and connection handles go to the call.
Handles handles(const Caller& c, SQLHSTMT h) { return Handles{c.env, c.dbc, h}; }

std::string server_text(const Caller& c, const std::string& sql) {
  // Only the copy sent to the server is converted. The caller's original text is what prepared_
  // stores and what the trace prints, so repeated texts still compare equal.
  return c.sql_utf8 ? cp1250_to_utf8(sql) : sql;
}

// The ODBC signature takes a non-const pointer. The string must outlive the call, which is why
// callers keep the converted text in a named local.
SQLCHAR* text_ptr(const std::string& s) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
}

}  // namespace

// Idempotent: an existing handle is reused. h_ is set only when the call succeeded and yielded a
// handle.
bool Statement::allocate(const Caller& c) {
  if (h_) return true;
  const OdbcApi* api = odbc();
  SQLHSTMT h = nullptr;
  const SQLRETURN r = odbc_call(c.ctx, "Allocating", handles(c, nullptr),
                                [&] { return api->SQLAllocStmt(c.dbc, &h); });
  if (!ok(r) || !h) return false;
  h_ = h;
  return true;
}

// Failures while freeing go to a local DiagState that is discarded, with set_file_error off, so
// they never become the file's error.
void Statement::free(const Caller& c) {
  if (!h_) return;
  const OdbcApi* api = odbc();
  DiagState quiet;
  Caller q = c;
  q.ctx.diag = &quiet;
  q.ctx.set_file_error = false;
  if (api) odbc_call(q.ctx, "Freeing", handles(q, h_), [&] { return api->SQLFreeStmt(h_, SQL_DROP); });
  // Every binding and option belonged to the dropped handle. Resetting the caches makes the next
  // bind_*, set_rows or set_param_rows call reissue its ODBC calls on a new handle.
  h_ = nullptr;
  open_ = false;
  prepared_.clear();
  bound_count_ = 0;
  bound_rows_ = 0;
  bound_buffer_ = nullptr;
  bound_params_.clear();
  param_offsets_.clear();
  param_arrays_ = nullptr;
  param_array_rows_ = 0;
  param_rows_ = 1;
  dynamic_ = false;
  rows_ = 1;
}

void Statement::close(const Caller& c) {
  if (!h_ || !open_) return;
  // Freeing here also loses the prepared text, so the next prepare() sends it again.
  if (c.drop_on_close) {
    free(c);
    return;
  }
  const OdbcApi* api = odbc();
  DiagState quiet;
  Caller q = c;
  q.ctx.diag = &quiet;
  q.ctx.set_file_error = false;
  odbc_call(q.ctx, "Closing", handles(q, h_), [&] { return api->SQLFreeStmt(h_, SQL_CLOSE); });
  // The handle and its bindings stay, so the next prepare() of the same text costs nothing.
  open_ = false;
}

bool Statement::prepare(const Caller& c, const std::string& sql) {
  close(c);
  if (!allocate(c)) return false;
  // The cache is checked only after close(), because with drop_on_close close() may have freed the
  // handle, which empties prepared_ and forces a real prepare.
  if (sql == prepared_) return true;
  // This is cleared before the call, so a failed prepare never leaves a stale text that a later
  // identical request would wrongly skip.
  prepared_.clear();
  const OdbcApi* api = odbc();
  const std::string text = server_text(c, sql);
  const SQLRETURN r = odbc_call_for(c.ctx, "Preparing", sql, handles(c, h_), [&] {
    return api->SQLPrepare(h_, text_ptr(text), SQL_NTS);
  });
  if (!ok(r)) return false;
  prepared_ = sql;
  return true;
}

bool Statement::execute(const Caller& c) {
  const OdbcApi* api = odbc();
  const SQLRETURN r = odbc_call(c.ctx, "Executing prepared", handles(c, h_),
                                [&] { return api->SQLExecute(h_); });
  // Unlike execute_direct, SQL_NO_DATA here counts as failure and leaves no result set open.
  open_ = ok(r);
  return open_;
}

bool Statement::execute_direct(const Caller& c, const std::string& sql) {
  close(c);
  if (!allocate(c)) return false;
  // The direct text replaces whatever was prepared on the handle, so the cache must not match it
  // any more.
  prepared_.clear();
  const OdbcApi* api = odbc();
  const std::string text = server_text(c, sql);
  const SQLRETURN r = odbc_call_for(c.ctx, "Executing", sql, handles(c, h_), [&] {
    return api->SQLExecDirect(h_, text_ptr(text), SQL_NTS);
  });
  // SQL_NO_DATA is success and marks the statement open, so the next close() still issues
  // SQL_CLOSE.
  open_ = ok(r) || r == SQL_NO_DATA;
  return ok(r) || r == SQL_NO_DATA;
}

bool Statement::execute_update(const Caller& c) {
  const OdbcApi* api = odbc();
  const SQLRETURN r = odbc_call(c.ctx, "Executing prepared", handles(c, h_),
                                [&] { return api->SQLExecute(h_); });
  // A statement without rows is never left open, so the following prepare() skips its close.
  open_ = false;
  return ok(r) || r == SQL_NO_DATA;
}

SQLLEN Statement::row_count(const Caller& c) {
  const OdbcApi* api = odbc();
  SQLLEN n = -1;
  const SQLRETURN r = odbc_call(c.ctx, "Number of rows effected by", handles(c, h_),
                                [&] { return api->SQLRowCount(h_, &n); });
  // A failed call returns -1 and nothing is traced.
  if (!ok(r)) return -1;
  if (c.ctx.trace) c.ctx.trace->Write("Number of rows effected by the statement was " + std::to_string(n));
  return n;
}

bool Statement::more_results(const Caller& c) {
  const OdbcApi* api = odbc();
  const SQLRETURN r = odbc_call(c.ctx, "Getting More Results for", handles(c, h_),
                                [&] { return api->SQLMoreResults(h_); });
  open_ = ok(r);
  return open_;
}

bool Statement::bind_param_arrays(const Caller& c, const std::vector<Column>& shapes,
                                  RowBuffer* values, int first_row, int grid_rows) {
  // The cache key is the buffer pointer, its row count, first_row and grid_rows. Any change to
  // these rebinds everything.
  if (param_arrays_ == values && param_array_rows_ == values->rows() &&
      param_first_row_ == first_row && param_grid_rows_ == grid_rows)
    return true;
  const OdbcApi* api = odbc();
  if (!bound_params_.empty() || param_arrays_) {
    odbc_call(c.ctx, "Resetting Parameters", handles(c, h_),
              [&] { return api->SQLFreeStmt(h_, SQL_RESET_PARAMS); });
    bound_params_.clear();
    param_offsets_.clear();
  }
  // This is cleared before binding, so a failure midway leaves no cache match and the next call
  // rebinds from the start.
  param_arrays_ = nullptr;
  // Example: with 4 shapes and grid_rows 3, parameters 1..12 are bound. Row r, column i gets
  // number r*4+i+1 and points at row first_row+r. With grid_rows 0, one pass binds each column at
  // first_row, and the element stride is passed as the buffer length.
  const int rows = grid_rows ? grid_rows : 1;
  size_t number = 0;
  for (int r = 0; r < rows; ++r) {
    for (size_t i = 0; i < shapes.size(); ++i) {
      const ColumnBinding& b = shapes[i].bind;
      ++number;
      const std::string text =
          c.ctx.trace ? "Binding ? " + std::to_string(number) + " for input with C type " +
                            c_type_name(b.c_type) + " as " + sql_type_name(b.sql_type)
                      : std::string();
      const SQLRETURN res = odbc_call(c.ctx, text, handles(c, h_), [&] {
        return api->SQLBindParameter(h_, static_cast<SQLUSMALLINT>(number), SQL_PARAM_INPUT,
                                     b.c_type, b.sql_type, b.column_size, b.digits,
                                     values->data(i, first_row + r),
                                     static_cast<SQLLEN>(values->stride(i)),
                                     values->indicator(i, first_row + r));
      });
      if (!ok(res)) return false;
    }
  }
  param_arrays_ = values;
  param_array_rows_ = values->rows();
  param_first_row_ = first_row;
  param_grid_rows_ = grid_rows;
  return true;
}

bool Statement::set_param_rows(const Caller& c, int rows) {
  if (rows == param_rows_) return true;
  const OdbcApi* api = odbc();
  const std::string text =
      c.ctx.trace ? "Setting Parameter count to " + std::to_string(rows) + " for" : std::string();
  const SQLRETURN r = odbc_call(c.ctx, text, handles(c, h_), [&] {
    // params_done_ is a member because the driver keeps this pointer and writes the processed
    // count at each later execution.
    return api->SQLParamOptions(h_, static_cast<SQLULEN>(rows), &params_done_);
  });
  if (!ok(r)) return false;
  param_rows_ = rows;
  return true;
}

void Statement::unbind(const Caller& c) {
  if (!bound_count_) return;
  const OdbcApi* api = odbc();
  odbc_call(c.ctx, "Unbinding Columns", handles(c, h_), [&] { return api->SQLFreeStmt(h_, SQL_UNBIND); });
  bound_count_ = 0;
  bound_buffer_ = nullptr;
}

bool Statement::bind_columns(const Caller& c, const std::vector<Column>& columns, size_t count,
                             RowBuffer* buffer) {
  const int rows = buffer->rows();
  // A partial or different earlier binding fails this match and is dropped by unbind() first.
  if (bound_count_ == count && bound_rows_ == rows && bound_buffer_ == buffer) return true;
  unbind(c);
  const OdbcApi* api = odbc();
  // fetch() passes this array to SQLExtendedFetch, which writes one status per row. It must hold
  // at least the rowset size.
  if (static_cast<int>(row_status_.size()) < rows) row_status_.assign(static_cast<size_t>(rows), 0);
  for (size_t i = 0; i < count; ++i) {
    const Column& col = columns[i];
    const std::string text =
        c.ctx.trace ? "Binding Column " + std::to_string(i + 1) + " to C type " +
                          c_type_name(col.bind.c_type) + " for"
                    : std::string();
    const SQLRETURN r = odbc_call(c.ctx, text, handles(c, h_), [&] {
      return api->SQLBindCol(h_, static_cast<SQLUSMALLINT>(i + 1), col.bind.c_type,
                             buffer->data(i, 0), static_cast<SQLLEN>(buffer->stride(i)),
                             buffer->indicator(i, 0));
    });
    if (!ok(r)) {
      // The partial count keeps columns_bound() true and makes the next identical request unbind
      // and retry.
      bound_count_ = i;
      return false;
    }
  }
  bound_count_ = count;
  bound_rows_ = rows;
  bound_buffer_ = buffer;
  return true;
}

bool Statement::bind_params(const Caller& c, const std::vector<Column>& columns,
                            const std::vector<ParamSlot>& params) {
  // Only the column numbers are compared. An empty list, or arrays bound by bind_param_arrays,
  // always rebinds.
  const bool same = params.size() == bound_params_.size() &&
                    std::equal(params.begin(), params.end(), bound_params_.begin(),
                               [](const ParamSlot& a, const ParamSlot& b) { return a.column == b.column; });
  if (same && !params.empty() && !param_arrays_) return true;
  const OdbcApi* api = odbc();
  if (!bound_params_.empty() || param_arrays_) {
    odbc_call(c.ctx, "Resetting Parameters", handles(c, h_),
              [&] { return api->SQLFreeStmt(h_, SQL_RESET_PARAMS); });
  }
  bound_params_.clear();
  param_offsets_.clear();
  param_arrays_ = nullptr;
  size_t total = 0;
  for (const ParamSlot& p : params) {
    param_offsets_.push_back(total);
    // Each slot is rounded up to a multiple of 8. Widths 5 and 12 give offsets 0 and 8 and a total
    // of 24, in a 32-byte buffer.
    total += (columns[p.column].bind.width + 7u) & ~7u;
  }
  // A new buffer is made on every rebind, so param_data pointers taken before this call no longer
  // point at the bound memory.
  params_ = std::make_unique<char[]>(total + 8);
  param_ind_.assign(params.size(), 0);
  for (size_t i = 0; i < params.size(); ++i) {
    const Column& col = columns[params[i].column];
    const std::string text =
        c.ctx.trace ? "Binding ? " + std::to_string(i + 1) + " for input with C type " +
                          c_type_name(col.bind.c_type) + " as " + sql_type_name(col.bind.sql_type)
                    : std::string();
    const SQLRETURN r = odbc_call(c.ctx, text, handles(c, h_), [&] {
      return api->SQLBindParameter(h_, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT,
                                   col.bind.c_type, col.bind.sql_type, col.bind.column_size,
                                   col.bind.digits, param_data(i),
                                   static_cast<SQLLEN>(col.bind.width), &param_ind_[i]);
    });
    if (!ok(r)) return false;
  }
  bound_params_ = params;
  return true;
}

int Statement::set_rows(const Caller& c, int rows) {
  if (rows == rows_) return rows_;
  const OdbcApi* api = odbc();
  DiagState local;
  Caller q = c;
  q.ctx.diag = &local;
  q.ctx.set_file_error = false;
  const SQLRETURN r = odbc_call(
      q.ctx, c.ctx.trace ? "Setting number of rows to fetch to " + std::to_string(rows) : "",
      handles(q, h_), [&] { return api->SQLSetStmtOption(h_, SQL_ROWSET_SIZE, rows); });
  // A driver without blocks (IM001, or any refusal) reads row by row: not an error.
  rows_ = ok(r) ? rows : 1;
  // A refused size is cached as 1, so a later request for the same size tries the driver again.
  return rows_;
}

void Statement::reset_params(const Caller& c) {
  if (!h_) return;
  const OdbcApi* api = odbc();
  odbc_call(c.ctx, "Resetting Parameters", handles(c, h_),
            [&] { return api->SQLFreeStmt(h_, SQL_RESET_PARAMS); });
  bound_params_.clear();
  param_offsets_.clear();
  param_arrays_ = nullptr;
}

SQLRETURN Statement::fetch(const Caller& c, int rows, SQLULEN* got) {
  const OdbcApi* api = odbc();
  *got = 0;
  SQLRETURN r;
  // A single-row fetch needs no status array. A block fills *got with the rows actually returned,
  // which can be fewer than asked at the end.
  if (rows <= 1) {
    r = odbc_call(c.ctx, "Fetching Row from", handles(c, h_), [&] { return api->SQLFetch(h_); });
    // On failure or SQL_NO_DATA, *got stays 0.
    if (ok(r)) *got = 1;
  } else {
    SQLULEN n = 0;
    r = odbc_call(c.ctx, "Fetching Next Set of Rows from", handles(c, h_), [&] {
      return api->SQLExtendedFetch(h_, SQL_FETCH_NEXT, 0, &n, row_status_.data());
    });
    if (ok(r)) *got = n;
  }
  return r;
}

void Statement::set_cursor(const Caller& c, bool dynamic) {
  if (dynamic == dynamic_) return;
  const OdbcApi* api = odbc();
  DiagState quiet;  // a driver that keeps its cursor says so with a warning; not a failure
  Caller q = c;
  q.ctx.diag = &quiet;
  q.ctx.set_file_error = false;
  odbc_call(q.ctx, dynamic ? "Setting Cursor Type to Dynamic" : "Setting Cursor Type to Forward Only",
            handles(q, h_), [&] {
              return api->SQLSetStmtOption(h_, SQL_CURSOR_TYPE,
                                           dynamic ? SQL_CURSOR_DYNAMIC : SQL_CURSOR_FORWARD_ONLY);
            });
  odbc_call(q.ctx, dynamic ? "Setting Concurrency to Lock" : "Setting Concurrency to Read Only",
            handles(q, h_), [&] {
              return api->SQLSetStmtOption(h_, SQL_CONCURRENCY,
                                           dynamic ? SQL_CONCUR_LOCK : SQL_CONCUR_READ_ONLY);
            });
  // This is recorded even when the driver refused either option, so the same request is not sent
  // again on this handle.
  dynamic_ = dynamic;
}

}  // namespace vel::sql
