// The server's type for a column in CREATE TABLE.
//
// A field's TYPE attribute ("NAZIV | TYPE=NVARCHAR(60)") is used as it stands.
// Otherwise the column's SQL type (binding.h: INTEGER for LONG, DECIMAL(2n-1,places)
// for a DECIMAL of n bytes, CHAR(n) for a STRING, VARCHAR(n-1) for a CSTRING, ...)
// is looked up with SQLGetTypeInfo ("Getting Type Information with"), once per type
// and database: the first type the server lists for it that is not an
// auto-incrementing one, with its size or precision and scale in parentheses when
// its creation parameters ask for them. A type the server does not list is replaced
// by the nearest wider one it does (TINYINT by SMALLINT, REAL by FLOAT, DECIMAL by
// NUMERIC, CHAR by VARCHAR, BINARY by VARBINARY, ...). SQLite lists only some types
// but takes any type name: there the ODBC name itself serves (BLOB for binary data).
// A type that is found nowhere is traced ("Could not Create Field " and the name, then
// "File system does not support data type") and CREATE fails with 75.
#pragma once
#include <string>

#include "drivers/sql/columns.h"

namespace vel::sql {

class SqlFile;

// The type text of `c` in CREATE TABLE; 0, or 75 (the field error set).
int column_type(SqlFile& f, const Column& c, std::string* type);

}  // namespace vel::sql
