// The SQL dialect table: every SQL text the main program sends to the server or sets
// as a view's filter or join, with its text for each back end.
//
// The texts were written for SQL Server and go to it as they stand. Where SQLite or
// PostgreSQL needs another text for the same rows, the table holds that text; the
// program picks the column by the back end the SQL driver detected (the word of
// property 29700 of an open table: "MSSQL", "SQLITE", "POSTGRESQL"). There is no other
// place where the back end decides what the program sends.
//
// Kinds of entries:
//   pass-through  sent with the table's SQL property (0x7200); values are filled in
//                 by the builder functions below, never pasted by the caller;
//   view filter   the runtime's expression language, not SQL: the driver writes the
//                 SQL for the back end itself, so the three texts are the same;
//   view join     a join condition in the same language.
//
// Placeholders in templates are written {NAME}; the builders replace each with a
// value made safe by sql_literals.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/files/table.h"

namespace bransk {

enum class Dialect : uint8_t { kMssql, kSqlite, kPostgresql };

// The SQL driver's property that names the back end of an open table.
constexpr int32_t kPropBackend = 29700;

// "MSSQL", "SQLITE", "POSTGRESQL" (any case); nothing for other words: the program's
// statements have not been checked on other back ends.
std::optional<Dialect> dialect_from_word(std::string_view word);
// The dialect of the back end an open SQL table reaches; nothing when the table is
// not open, is no SQL table, or reaches another back end.
std::optional<Dialect> dialect_of(vel::files::File& open_table);
const char* dialect_word(Dialect d);

enum class Statement : uint8_t {
  kVurekFill,         // fills the register's work table from the items of a period
  kNotesOfBook,       // delivery-note list: only the notes of the chosen book
  kBooksOffered,      // book drop list: every book but 99
  kTagsPartnerJoin,   // ear-tag lists: the supplier of each tag
  kTagsInPeriod,      // ear-tag register list: tags received in the period
  kTagsInPeriodReport // ear-tag register printout: the same period
};

enum class StatementKind : uint8_t { kPassThrough, kViewFilter, kViewJoin };

struct DialectEntry {
  Statement id;
  StatementKind kind;
  const char* name;        // for messages and traces
  const char* mssql;
  const char* sqlite;
  const char* postgresql;
};

// The whole table, in the order of Statement.
const DialectEntry* dialect_table(size_t* count);
const DialectEntry& dialect_entry(Statement s);
// The text (a template for pass-through statements with values) for a back end.
const char* statement_text(Statement s, Dialect d);

// A statement made from a template: ok, or the reason it could not be made (nothing
// is sent then).
struct SqlText {
  bool ok = false;
  std::string text;
  std::string error;
};

// The register's fill statement: the items of warehouse `warehouse` dated `from` to
// `to` (day numbers, both included), summed per delivery note and by-product
// category into the work table `table` (VUREK's server name, e.g. "#zzz_tmp_vurek").
// Fails for a table name that is not a plain name.
SqlText vurek_fill(Dialect d, std::string_view table, int32_t from, int32_t to,
                   std::string_view warehouse);

}  // namespace bransk
