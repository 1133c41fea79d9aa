// Converting values between the record buffer and the values ODBC reads and writes.
//
// The record buffer holds each field in the runtime's own form (runtime/core/value.h);
// the bound buffers hold what the column's ODBC C type says (binding.h chooses it):
// numbers as they are, DATE and TIME as ODBC date and time structures (day numbers
// with the runtime's origin), DECIMALs as text, strings as Windows-1250 text, as
// UTF-8 text for back ends that keep text in UTF-8 (SQLite), as UTF-16 for UNICODE
// fields, or as raw bytes for binary and GUID columns.
//
// NULL: a value read as NULL clears the field and sets its indicator to -1. A value is
// sent as NULL when its indicator is -1 and the field is empty, and a cleared DATE or
// TIME as ZERODATE and ZEROISNULL say (ZERONOTNULL fields never for being empty).
#pragma once
#include <sql.h>

#include <cstdint>
#include <string>

#include "drivers/sql/columns.h"
#include "drivers/sql/options.h"

namespace vel::sql {

struct WriteOptions {
  bool clip = true;          // CLIPSTRINGS
  ZeroDate zero_date;        // ZERODATE
  bool zero_is_null = true;  // ZEROISNULL
  bool mssql = false;        // binary literals as 0x..., else X'...'
};

enum class ReadStatus : uint8_t {
  Ok,
  Overflow,  // a DECIMAL that does not fit its field (the field holds 0)
};

// Stores one fetched value (data, indicator) into the record and its NULL indicator.
ReadStatus read_value(const Column& c, const char* data, SQLLEN indicator, char* record,
                      int32_t* null_indicator, const WriteOptions& o);

// True when the column's value goes to the server as NULL.
bool sends_null(const Column& c, const char* record, int32_t null_indicator,
                const WriteOptions& o);

// Writes the column's value into a parameter buffer of c.bind.width bytes and returns
// the length/indicator word (the length, SQL_NTS or SQL_NULL_DATA).
SQLLEN write_value(const Column& c, const char* record, int32_t null_indicator, char* data,
                   const WriteOptions& o);

// The value as a literal of the statement text (BINDCONSTANTS off): strings quoted with
// every quote doubled, "{d 'yyyy-mm-dd'}", "{t 'hh:mm:ss'}", numbers as plain text,
// "NULL" for NULL and zero dates and times. The text is Windows-1250, like the rest of
// the statement.
std::string literal_value(const Column& c, const char* record, int32_t null_indicator,
                          const WriteOptions& o);

// A string quoted as a SQL literal ('it''s').
std::string quote_literal(std::string_view text);

// The trace names of C and SQL types ("SLONG", "INTEGER", ...).
const char* c_type_name(SQLSMALLINT c_type);
const char* sql_type_name(SQLSMALLINT sql_type);

}  // namespace vel::sql
