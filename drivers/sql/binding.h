// How each column is bound, and the buffers fetched rows and parameters live in.
//
// choose_binding picks a column's ODBC C type, SQL type, size and buffer width from
// its runtime type, its attributes, the server's column type (when the columns were
// verified) and the database:
//   BYTE UTINYINT/TINYINT; SHORT SSHORT/SMALLINT; USHORT USHORT/INTEGER (SMALLINT
//   cannot hold its upper half); LONG SLONG/INTEGER; ULONG ULONG/BIGINT; DATE DATE;
//   TIME TIME (TIMESTAMP with a precision above 1); SREAL FLOAT/REAL; REAL and the
//   legacy reals DOUBLE (FLOAT for a 4-byte one); DECIMAL text/DECIMAL(2n-1, places),
//   PDECIMAL text/NUMERIC; STRING CHAR (BINARY against binary columns and with
//   BINARY, GUID against a GUID column, WCHAR with UNICODE); CSTRING CHAR with
//   SQL_NTS/VARCHAR(n-1); PSTRING and the further character type CHAR/VARCHAR.
//   An ODBC 1.0 back end gets the old C types (TINYINT, SHORT, LONG).
#pragma once
#include <sql.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/sql/columns.h"

namespace vel::sql {

struct BindEnvironment {
  bool odbc1 = false;       // the back end speaks ODBC 1.0
  bool oracle = false;
  bool text_utf8 = false;   // text columns hold UTF-8 (SQLite)
  bool unicode = false;     // the file's UNICODE switch
  int time_precision = 0;   // TIMEPRECISION (generic build), 0 unset
};

// Fills c->bind. Returns false for a type the back end cannot take (ULONG on ODBC 1.0).
bool choose_binding(Column* c, const BindEnvironment& env);

// Column-wise arrays of bound values for `rows` rows: each column's values, then
// each column's length/indicator words. One allocation; addresses stay put until the
// next layout().
class RowBuffer {
 public:
  void layout(const std::vector<Column>& columns, int rows);
  int rows() const { return rows_; }
  char* data(size_t column, int row) {
    return base_.get() + offsets_[column] + static_cast<size_t>(row) * widths_[column];
  }
  SQLLEN* indicator(size_t column, int row) {
    return indicators_ + column * static_cast<size_t>(rows_) + row;
  }
  size_t columns() const { return offsets_.size(); }
  // Bytes from one row's value to the next (the buffer length SQLBindCol is given:
  // column-wise arrays step by it).
  uint32_t stride(size_t column) const { return widths_[column]; }

 private:
  std::unique_ptr<char[]> base_;
  std::vector<size_t> offsets_;
  std::vector<uint32_t> widths_;
  SQLLEN* indicators_ = nullptr;
  int rows_ = 0;
};

}  // namespace vel::sql
