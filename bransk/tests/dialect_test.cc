// The dialect table and the values its statements carry: the texts as the program
// sends them, the back-end words, and values that must not change what a statement
// means.
#include <gtest/gtest.h>

#include <string>

#include "bransk/dialect.h"
#include "bransk/sql_literals.h"
#include "bransk/tables.h"

namespace bransk {
namespace {

// Each word is parsed and compared with the expected dialect. Lowercase and trailing blanks are
// accepted. A back end not in the list, and the empty word, give nullopt.
TEST(Dialect, BackEndWords) {
  struct Case {
    const char* word;
    std::optional<Dialect> dialect;
  } cases[] = {
      {"MSSQL", Dialect::kMssql},       {"SQLITE", Dialect::kSqlite}, {"POSTGRESQL", Dialect::kPostgresql},
      {"sqlite", Dialect::kSqlite},     {"POSTGRESQL  ", Dialect::kPostgresql},
      {"MYSQL", std::nullopt},          {"UNKNOWN", std::nullopt},    {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dialect_from_word(c.word), c.dialect) << c.word;
    // For each known dialect, the word that dialect_word writes must parse back to the same
    // dialect. This keeps the two functions inverse whatever spelling dialect_word uses.
    if (c.dialect) EXPECT_EQ(dialect_from_word(dialect_word(*c.dialect)), c.dialect);
  }
  // A table that is not open reaches no back end yet.
  EXPECT_EQ(dialect_of(NOTP), std::nullopt);
}

// The table must hold exactly six entries. Adding a statement means raising this count, and the
// loop then checks the new entry the same way.
TEST(Dialect, OneEntryPerStatementWithATextForEveryBackEnd) {
  size_t n = 0;
  const DialectEntry* table = dialect_table(&n);
  ASSERT_EQ(n, 6u);
  for (size_t i = 0; i < n; ++i) {
    const DialectEntry& e = table[i];
    // The comparison is by address, so dialect_entry must return a reference into this very table
    // rather than an equal entry found elsewhere.
    EXPECT_EQ(&dialect_entry(e.id), &e) << e.name;
    for (Dialect d : {Dialect::kMssql, Dialect::kSqlite, Dialect::kPostgresql}) {
      ASSERT_NE(statement_text(e.id, d), nullptr) << e.name;
      // Requiring more than five characters rules out empty and near-empty texts for every back
      // end, not only a null pointer.
      EXPECT_GT(std::string(statement_text(e.id, d)).size(), 5u) << e.name;
    }
    // Filters and joins are the runtime's language: the driver writes their SQL.
    if (e.kind != StatementKind::kPassThrough) {
      // Only pass-through entries may differ per back end. Every other kind must carry the same
      // text, compared as strings, in all three columns.
      EXPECT_STREQ(e.sqlite, e.mssql) << e.name;
      EXPECT_STREQ(e.postgresql, e.mssql) << e.name;
    }
  }
  // These texts are pinned to their exact spelling, spaces and case included, so any edit to the
  // table shows up here.
  EXPECT_STREQ(statement_text(Statement::kNotesOfBook, Dialect::kMssql), "(KOT:Knjiga=NOTP:Knjiga)");
  EXPECT_STREQ(statement_text(Statement::kBooksOffered, Dialect::kMssql), "KOT:Knjiga<>99");
  EXPECT_STREQ(statement_text(Statement::kTagsPartnerJoin, Dialect::kMssql), "NAZ:ANALITIKA=VUU:ANALITIKA");
  // The two period entries differ only in the outer parentheses, and both spellings are pinned.
  EXPECT_STREQ(statement_text(Statement::kTagsInPeriod, Dialect::kMssql),
               "(vuu:datum>=OdDatuma and vuu:datum<=DoDatuma)");
  EXPECT_STREQ(statement_text(Statement::kTagsInPeriodReport, Dialect::kMssql),
               "vuu:datum>=OdDatuma and vuu:datum<=DoDatuma");
}

// The register's statement for SQL Server, as the program has always sent it.
TEST(Dialect, RegisterFillForSqlServer) {
  // The bounds are day numbers passed as integers and the warehouse as text. The expected
  // statement has the numbers unquoted and the warehouse quoted.
  const SqlText sql = vurek_fill(Dialect::kMssql, "#zzz_tmp_vurek", 81819, 82183, "001");
  ASSERT_TRUE(sql.ok) << sql.error;
  EXPECT_EQ(sql.text,
            "INSERT INTO #zzz_tmp_vurek SELECT O.DATUM,O.ANALITIKA,N.NAZIV1,"
            "SUM(CASE WHEN A.SHKAT='1' THEN O.KOLICINA ELSE 0 END),"
            "SUM(CASE WHEN A.SHKAT='2' THEN O.KOLICINA ELSE 0 END),"
            "SUM(CASE WHEN A.SHKAT='3' THEN O.KOLICINA ELSE 0 END),"
            "O.BROJ FROM OTPSTAV AS O JOIN NAZIVI AS N ON N.ANALITIKA = O.ANALITIKA "
            "JOIN ARTIKLI AS A ON A.SIFRAMAG=O.SIFRAMAG AND A.ARTIKAL=O.ARTIKAL "
            "WHERE O.DATUM BETWEEN 81819 AND 82183 AND O.SIFRAMAG='001' "
            "GROUP BY O.DATUM,O.ANALITIKA,N.NAZIV1,O.BROJ");
  // Small day numbers keep their five positions.
  const SqlText early = vurek_fill(Dialect::kMssql, "#zzz_tmp_vurek", 4, 0, "001");
  // With 4 and 0, each bound is padded to five positions by the day-number rule, giving four
  // blanks before each digit. The bounds are written as given even when the lower one exceeds the
  // upper.
  EXPECT_NE(early.text.find("BETWEEN     4 AND     0 AND"), std::string::npos) << early.text;
}

// Every case runs on all three dialects. A refused call must return an empty text together with an
// error, so no partial statement can be sent.
TEST(Dialect, RegisterFillValuesCannotChangeTheStatement) {
  struct Case {
    std::string table, warehouse;
    bool ok;
    std::string where;  // the text that must appear
  } cases[] = {
      {"#zzz_tmp_vurek", "0'1", true, "O.SIFRAMAG='0''1' GROUP BY"},
      {"#zzz_tmp_vurek", "001' OR '1'='1", true, "O.SIFRAMAG='001'' OR ''1''=''1' GROUP BY"},
      {"#zzz_tmp_vurek", std::string("00\0' x", 6), true, "O.SIFRAMAG='00' GROUP BY"},
      {"#zzz_tmp_vurek", "", true, "O.SIFRAMAG='' GROUP BY"},
      {"VUREK_2024$1", "001", true, "INSERT INTO VUREK_2024$1 SELECT"},
      {"", "001", false, ""},
      {"x; DROP TABLE NAZIVI", "001", false, ""},
      {"a b", "001", false, ""},
      {"1abc", "001", false, ""},
      {"t'", "001", false, ""},
      {std::string(129, 'T'), "001", false, ""},
  };
  for (const Case& c : cases) {
    for (Dialect d : {Dialect::kMssql, Dialect::kSqlite, Dialect::kPostgresql}) {
      // Bounds 1 and 2 play no part here; only the table name and the warehouse decide the
      // outcome.
      const SqlText sql = vurek_fill(d, c.table, 1, 2, c.warehouse);
      // Table names with '$' or digits after the first character pass. Names that are empty,
      // contain a blank, ';' or a quote, start with a digit, or run to 129 characters are refused.
      EXPECT_EQ(sql.ok, c.ok) << c.table << " / " << c.warehouse;
      // The expected fragments show single quotes doubled, an embedded NUL cutting "00\0' x" down
      // to '00', and an empty warehouse still written as ''.
      if (c.ok) EXPECT_NE(sql.text.find(c.where), std::string::npos) << sql.text;
      else EXPECT_TRUE(sql.text.empty() && !sql.error.empty()) << c.table;
    }
  }
}

// Days are right-aligned in five characters, so 4 becomes four blanks then "4" and -7 becomes
// three blanks then "-7". Values wider than five digits are written in full.
TEST(SqlLiterals, DayNumbersInFivePositions) {
  struct Case {
    int32_t day;
    const char* text;
  } cases[] = {{0, "    0"}, {4, "    4"}, {81818, "81818"}, {99999, "99999"},
               {100000, "100000"},  // more than five digits is written whole, never "#####"
               {-7, "   -7"}};
  for (const Case& c : cases) EXPECT_EQ(sql_day_number(c.day), c.text) << c.day;
}

TEST(SqlLiterals, TextLiteralsAndTableNames) {
  EXPECT_EQ(sql_text_literal("O'Brien"), "'O''Brien'");
  // Two quotes in become four inside the outer pair, six quotes in all.
  EXPECT_EQ(sql_text_literal("''"), "''''''");
  EXPECT_EQ(sql_text_literal("\x8a" "abac"), "'\x8a" "abac'");  // Windows-1250 bytes stay as they are
  // The view holds five bytes, but everything from the NUL on is dropped.
  EXPECT_EQ(sql_text_literal(std::string_view("ab\0cd", 5)), "'ab'");
  // The accepted names show that a leading '#', '##' or '_' is allowed, and so is '$' after the
  // first character.
  for (const char* good : {"#zzz_tmp_vurek", "##global", "NAZIVI", "_x", "T$1", "a"})
    EXPECT_TRUE(is_safe_table_name(good)) << good;
  // The refused names show that an empty name, a leading digit or '$', and '-', '.', ';', blanks,
  // quotes or ')' are rejected.
  for (const char* bad : {"", "9x", "a-b", "a.b", "a;b", "a b", "a'b", "a\"b", "$a", "a)"})
    EXPECT_FALSE(is_safe_table_name(bad)) << bad;
}

}  // namespace
}  // namespace bransk
