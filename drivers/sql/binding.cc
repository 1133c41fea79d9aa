/*
 * Chooses how each column is bound to ODBC and lays out the buffers the bound values are fetched
 * into. choose_binding clears a column's ColumnBinding and fills its C type, SQL type, column
 * size, digits and buffer width from the runtime type. It hands character types to text_binding,
 * which can switch to a binary, GUID or wide binding from the column's flags, its server type and
 * the environment. RowBuffer::layout then reads each column's bind.width to size its arrays, so
 * choose_binding must have run on every column first.
 */
#include "drivers/sql/binding.h"

#include <sqlext.h>

#include <algorithm>

namespace vel::sql {
namespace {

constexpr uint32_t kDecimalTextWidth = 72;  // 31 digits, sign, point, exponent forms

bool binary_server_type(SQLSMALLINT t) {
  return t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY;
}

// The order of the checks decides the binding. Binary (the BINARY flag or a binary server type)
// wins over everything. GUID applies only to a STRING over a GUID column of at least 16 bytes.
// Wide text applies to STRING alone, never AString. Everything else falls through to narrow text.
// `chars` counts characters without the terminator.
void text_binding(Column* c, const BindEnvironment& env, SQLSMALLINT sql_type,
                  SQLULEN column_size, uint32_t chars) {
  ColumnBinding& b = c->bind;
  b.sql_type = sql_type;
  b.column_size = column_size;
  if ((c->flags & kColBinary) || binary_server_type(c->server_type)) {
    b.c_type = SQL_C_BINARY;
    b.sql_type = SQL_BINARY;
    b.width = c->size;
    return;
  }
  if (c->type == Type::String && c->server_type == SQL_GUID && c->size >= 16) {
    b.c_type = SQL_C_GUID;
    b.sql_type = SQL_GUID;
    b.column_size = 16;
    b.width = 16;
    return;
  }
  if (c->type == Type::String && (env.unicode || (c->flags & kColUnicode))) {
    b.c_type = SQL_C_WCHAR;
    b.sql_type = SQL_WCHAR;
    // One UTF-16 unit per character plus a terminator: chars 10 gives 22 bytes.
    b.width = 2 * (chars + 1);
    return;
  }
  b.c_type = SQL_C_CHAR;
  b.utf8 = env.text_utf8;
  // UTF-8 needs up to three bytes for a Windows-1250 character (the euro sign).
  b.width = (env.text_utf8 ? 3 * chars : chars) + 1;
}

// Only the five given fields are set; utf8 and nts keep their false defaults.
ColumnBinding make(int c_type, int sql_type, SQLULEN size, int digits, uint32_t width) {
  ColumnBinding b;
  b.c_type = static_cast<SQLSMALLINT>(c_type);
  b.sql_type = static_cast<SQLSMALLINT>(sql_type);
  b.column_size = size;
  b.digits = static_cast<SQLSMALLINT>(digits);
  b.width = width;
  return b;
}

}  // namespace

bool choose_binding(Column* c, const BindEnvironment& env) {
  ColumnBinding& b = c->bind;
  // Clearing first keeps utf8 or nts from an earlier choice from surviving a rebind.
  b = ColumnBinding{};
  switch (c->type) {
    case Type::Byte:
      b = make(env.odbc1 ? SQL_C_TINYINT : SQL_C_UTINYINT, SQL_TINYINT, 3, 0, 1);
      break;
    case Type::Short:
      b = make((env.odbc1 || env.oracle) ? SQL_C_SHORT : SQL_C_SSHORT, SQL_SMALLINT, 5, 0, 2);
      break;
    case Type::UShort:
      if (env.odbc1) b = make(SQL_C_LONG, SQL_INTEGER, 10, 0, 4);
      else b = make(SQL_C_USHORT, SQL_INTEGER, 10, 0, 2);
      break;
    case Type::Long:
      b = make((env.odbc1 || env.oracle) ? SQL_C_LONG : SQL_C_SLONG, SQL_INTEGER, 10, 0, 4);
      break;
    case Type::ULong:
      // The binding is left at its cleared defaults when false is returned.
      if (env.odbc1) return false;
      b = make(SQL_C_ULONG, SQL_BIGINT, 19, 0, 4);
      break;
    case Type::Date:
      b = make(SQL_C_DATE, SQL_DATE, 10, 0, sizeof(DATE_STRUCT));
      break;
    case Type::Time:
      // A precision above 1 needs fractional seconds, which TIME_STRUCT lacks, so a timestamp with
      // 2 digits is bound instead.
      if (env.time_precision > 1) b = make(SQL_C_TIMESTAMP, SQL_TIMESTAMP, 22, 2, sizeof(TIMESTAMP_STRUCT));
      else b = make(SQL_C_TIME, SQL_TIME, 8, 0, sizeof(TIME_STRUCT));
      break;
    case Type::SReal:
      b = make(SQL_C_FLOAT, SQL_REAL, 7, 0, 4);
      break;
    case Type::Real: case Type::BFloat4: case Type::BFloat8:
      if (c->size == 4) b = make(SQL_C_FLOAT, SQL_REAL, 7, 0, 4);
      else b = make(SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, 8);
      break;
    case Type::Decimal: case Type::PDecimal:
      // Decimals travel as text. A size of 5 gives a column size of 9 with `places` digits.
      b = make(SQL_C_CHAR, c->type == Type::Decimal ? SQL_DECIMAL : SQL_NUMERIC, 2 * c->size - 1,
               c->places, kDecimalTextWidth);
      break;
    case Type::String: case Type::AString:
      text_binding(c, env, SQL_CHAR, c->size, c->size);
      break;
    case Type::CString:
      // Column size and character count are one less than the field size. Size 11 gives 10 and 10,
      // size 1 gives 1 and 0, and size 0 gives 1 and 0.
      text_binding(c, env, SQL_VARCHAR, c->size > 1 ? c->size - 1 : 1, c->size ? c->size - 1 : 0);
      // Only a narrow text binding is sent as SQL_NTS. Binary, GUID and wide bindings leave nts
      // false.
      b.nts = b.c_type == SQL_C_CHAR;
      break;
    case Type::PString:
      text_binding(c, env, SQL_VARCHAR, c->size > 1 ? c->size - 1 : 1, c->size ? c->size - 1 : 0);
      break;
    default:
      return false;
  }
  return true;
}

// Each column's array starts on an 8-byte boundary, with at least one row and at least one byte
// per value. Example with widths 3 and 4 over 2 rows: column 0 sits at 0 and ends at 6, and column
// 1 starts at 8 and ends at 16. With an 8-byte SQLLEN, the indicators then start at 16 and take 32
// bytes. Indicators are grouped per column, each column's rows in sequence.
void RowBuffer::layout(const std::vector<Column>& columns, int rows) {
  rows_ = std::max(rows, 1);
  offsets_.clear();
  widths_.clear();
  size_t total = 0;
  for (const Column& c : columns) {
    // Column-wise arrays step by the C type's own size for fixed-size types (ODBC
    // ignores the buffer length there), so each array is packed; arrays start aligned.
    total = (total + 7u) & ~size_t{7};
    offsets_.push_back(total);
    const uint32_t w = std::max<uint32_t>(c.bind.width, 1);
    widths_.push_back(w);
    total += static_cast<size_t>(w) * rows_;
  }
  total = (total + 7u) & ~size_t{7};
  const size_t ind_offset = total;
  total += sizeof(SQLLEN) * columns.size() * rows_;
  // The new block replaces the old one, so pointers from data() or indicator() taken before this
  // call no longer point into the buffer.
  base_ = std::make_unique<char[]>(total + 8);
  indicators_ = reinterpret_cast<SQLLEN*>(base_.get() + ind_offset);
}

}  // namespace vel::sql
