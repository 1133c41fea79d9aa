// Assembling the read statements of a table and placing hints.
#pragma once
#include <string>
#include <string_view>

#include "drivers/sql/backend.h"

namespace vel::sql {

struct SelectSpec {
  std::string_view columns;      // "a,b,c" or "COUNT(*)"
  std::string_view table;
  std::string_view position;     // a continuation (begins " (") and/or exclusion, or ""
  std::string_view filter;       // a filter expression, or ""
  std::string_view extra_where;  // the WHERE switch or property text, or ""
  std::string_view order_by;     // an ORDER BY list, or ""
};

// "SELECT " columns " FROM " table " ", then "WHERE" when there is any condition, the
// position condition, " AND (" filter " )" (" (" filter " )" alone), " AND (" extra
// " )" (" " extra alone), and " ORDER BY " the list.
std::string assemble_select(const SelectSpec& s);

// The position condition of a walk: the continuation followed by a key's exclusion
// condition; the exclusion alone loses its leading " AND ".
std::string position_condition(std::string_view continuation, std::string_view exclusion);

// "SELECT " columns " FROM " table " WHERE" and the equality condition.
std::string assemble_get(std::string_view columns, std::string_view table,
                         std::string_view equality);

// RECORDS in a key: "SELECT COUNT ( DISTINCT " list " ) FROM " table for a one-column
// key; a key of several columns counts its distinct value rows through a derived table
// ("SELECT COUNT(*) FROM (SELECT DISTINCT a,b FROM t) X"), which every back end takes.
std::string count_key_statement(std::string_view column_list, size_t components,
                                std::string_view table);

// Places a hint as the back end wants it: Oracle "SELECT /*+ hint */ ..."; SQL Server
// "SELECT TOP ..." for a hint beginning with TOP, "... OPTION (...)" appended for one
// beginning with OPTION, else a table hint " WITH (hint) " before the first "WHERE "
// or "ORDER " (or at the end). Other back ends: unchanged.
std::string place_hint(std::string statement, std::string_view hint, Backend backend);

}  // namespace vel::sql
