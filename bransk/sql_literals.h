// Values written into SQL texts that the procedures send to the server. A value never
// reaches a statement unquoted: text becomes a quoted literal, numbers are written by
// the program, and table names are checked before they are pasted.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace bransk {

// A string literal: the text between single quotes, each quote inside doubled; the
// text ends at its first NUL byte (a CSTRING's end). Bytes are kept as they are
// (Windows-1250; the driver converts the statement for the server).
std::string sql_text_literal(std::string_view text);

// A day number (or any LONG) as the statements write it: right-aligned in five
// positions with leading blanks, no grouping ("   81" , "81818"). A number of more
// than five digits is written whole rather than as the picture's "#####", which
// would make a statement that fails or, worse, means something else.
std::string sql_day_number(int32_t day);

// True for a table name that may be pasted into a statement: a letter, "_" or "#"
// first, then letters, digits, "_", "#" or "$", at most 128 characters.
bool is_safe_table_name(std::string_view name);

}  // namespace bransk
