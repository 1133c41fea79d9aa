/*
 * Holds the statement texts for each backend dialect and fills templates with them. kTable gives,
 * for each Statement, its kind, a label and one text per dialect. statement_text picks the text
 * for a dialect, and dialect_of reads the backend word from an open table's property. vurek_fill
 * checks the work table's name first, then substitutes it, the two day numbers and the quoted
 * warehouse into the aggregation template.
 */
#include "bransk/dialect.h"

#include <utility>

#include "bransk/sql_literals.h"
#include "runtime/core/text.h"

namespace bransk {
namespace {

// The register's aggregation as the program sends it to SQL Server. SQLite and
// PostgreSQL take the same text: the driver maps the session table's "#" name to
// the connection's temporary table in the statement, and both sum DECIMAL columns
// exactly.
constexpr const char* kVurekFillTsql =
    "INSERT INTO {VUREK_DAT} SELECT O.DATUM,O.ANALITIKA,N.NAZIV1,"
    "SUM(CASE WHEN A.SHKAT='1' THEN O.KOLICINA ELSE 0 END),"
    "SUM(CASE WHEN A.SHKAT='2' THEN O.KOLICINA ELSE 0 END),"
    "SUM(CASE WHEN A.SHKAT='3' THEN O.KOLICINA ELSE 0 END),"
    "O.BROJ "
    "FROM OTPSTAV AS O "
    "JOIN NAZIVI AS N ON N.ANALITIKA = O.ANALITIKA "
    "JOIN ARTIKLI AS A ON A.SIFRAMAG=O.SIFRAMAG AND A.ARTIKAL=O.ARTIKAL "
    "WHERE O.DATUM BETWEEN {ODDATUMA} AND {DODATUMA} AND O.SIFRAMAG={MAGACIN} "
    "GROUP BY O.DATUM,O.ANALITIKA,N.NAZIV1,O.BROJ";

constexpr const char* kNotesOfBook = "(KOT:Knjiga=NOTP:Knjiga)";
constexpr const char* kBooksOffered = "KOT:Knjiga<>99";
constexpr const char* kTagsPartnerJoin = "NAZ:ANALITIKA=VUU:ANALITIKA";
constexpr const char* kTagsInPeriod = "(vuu:datum>=OdDatuma and vuu:datum<=DoDatuma)";
// The same condition as kTagsInPeriod, without the enclosing parentheses.
constexpr const char* kTagsInPeriodReport = "vuu:datum>=OdDatuma and vuu:datum<=DoDatuma";

using K = StatementKind;
// dialect_entry indexes this array by the Statement value, so the rows must stay in the enum's
// order. Each row here gives all three dialects the same text.
constexpr DialectEntry kTable[] = {
    {Statement::kVurekFill, K::kPassThrough, "VUREK fill", kVurekFillTsql, kVurekFillTsql,
     kVurekFillTsql},
    {Statement::kNotesOfBook, K::kViewFilter, "notes of the book", kNotesOfBook, kNotesOfBook,
     kNotesOfBook},
    {Statement::kBooksOffered, K::kViewFilter, "books offered", kBooksOffered, kBooksOffered,
     kBooksOffered},
    {Statement::kTagsPartnerJoin, K::kViewJoin, "ear tag's supplier", kTagsPartnerJoin,
     kTagsPartnerJoin, kTagsPartnerJoin},
    {Statement::kTagsInPeriod, K::kViewFilter, "ear tags of the period", kTagsInPeriod,
     kTagsInPeriod, kTagsInPeriod},
    {Statement::kTagsInPeriodReport, K::kViewFilter, "ear tags of the period (report)",
     kTagsInPeriodReport, kTagsInPeriodReport, kTagsInPeriodReport},
};

// Replaces each {NAME} of the template with its value; a placeholder without a value
// is a programming error reported as such.
SqlText fill(std::string_view tmpl,
             std::initializer_list<std::pair<std::string_view, std::string>> values) {
  SqlText out;
  size_t pos = 0;
  while (pos < tmpl.size()) {
    // A '{' with no '}' after it ends the scan, and the rest of the template, brace included, is
    // copied unchanged.
    const size_t open = tmpl.find('{', pos);
    if (open == std::string_view::npos) break;
    const size_t close = tmpl.find('}', open);
    if (close == std::string_view::npos) break;
    out.text.append(tmpl.substr(pos, open - pos));
    const std::string_view name = tmpl.substr(open + 1, close - open - 1);
    const std::string* value = nullptr;
    // When a name is given twice, the last pair wins.
    for (const auto& [n, v] : values)
      if (n == name) value = &v;
    if (!value) {
      out.error = "no value for {" + std::string(name) + "}";
      // The partial text is dropped, so no half-filled statement is returned; only the success
      // path sets ok.
      out.text.clear();
      return out;
    }
    out.text += *value;
    pos = close + 1;
  }
  out.text.append(tmpl.substr(pos));
  out.ok = true;
  return out;
}

}  // namespace

std::optional<Dialect> dialect_from_word(std::string_view word) {
  // Matching ignores case and is done on the clipped word. Any word other than the three gives no
  // dialect.
  const std::string w = vel::upper(vel::clip(word));
  if (w == "MSSQL") return Dialect::kMssql;
  if (w == "SQLITE") return Dialect::kSqlite;
  if (w == "POSTGRESQL") return Dialect::kPostgresql;
  return std::nullopt;
}

std::optional<Dialect> dialect_of(vel::files::File& open_table) {
  return dialect_from_word(open_table.get_property(kPropBackend));
}

const char* dialect_word(Dialect d) {
  switch (d) {
    case Dialect::kMssql: return "MSSQL";
    case Dialect::kSqlite: return "SQLITE";
    case Dialect::kPostgresql: return "POSTGRESQL";
  }
  // Reached only for a value outside the enum.
  return "";
}

const DialectEntry* dialect_table(size_t* count) {
  *count = sizeof kTable / sizeof kTable[0];
  return kTable;
}

const DialectEntry& dialect_entry(Statement s) { return kTable[static_cast<size_t>(s)]; }

const char* statement_text(Statement s, Dialect d) {
  const DialectEntry& e = dialect_entry(s);
  switch (d) {
    case Dialect::kMssql: return e.mssql;
    case Dialect::kSqlite: return e.sqlite;
    case Dialect::kPostgresql: return e.postgresql;
  }
  return e.mssql;
}

SqlText vurek_fill(Dialect d, std::string_view table, int32_t from, int32_t to,
                   std::string_view warehouse) {
  // The name goes into the statement unquoted, so it is checked before anything is built.
  if (!is_safe_table_name(table)) {
    SqlText bad;
    bad.error = "the work table's name \"" + std::string(table) + "\" is not a plain table name";
    return bad;
  }
  // The dates go in as day numbers and the warehouse as a text literal, both through the
  // sql_literals helpers.
  return fill(statement_text(Statement::kVurekFill, d),
              {{"VUREK_DAT", std::string(table)},
               {"ODDATUMA", sql_day_number(from)},
               {"DODATUMA", sql_day_number(to)},
               {"MAGACIN", sql_text_literal(warehouse)}});
}

}  // namespace bransk
