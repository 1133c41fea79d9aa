// Back-end classification and the choice of the ODBC driver.
#include <gtest/gtest.h>

#include "drivers/sql/backend.h"
#include "drivers/sql/environment.h"

namespace vel::sql {
namespace {

// Each row pairs a driver file name and a driver version with the expected kind, and the third
// argument is left empty. Matching ignores letter case (PSQLODBCW.SO) and accepts prefixed,
// suffixed and versioned names. For the same SQLSRV32.DLL file, the major version picks the
// generation: 08 gives MsSql2000, 06 gives MsSql6 and 04 gives MsSql5. SQORA32.DLL stays Unknown
// while SQORA7.DLL is Oracle, so not every name starting with SQORA counts as Oracle.
TEST(Backend, ClassifiedByDriverFile) {
  struct Case {
    const char* file;
    const char* version;
    Backend kind;
  };
  const Case cases[] = {
      {"sqlite3odbc.so", "3.39.3", Backend::Sqlite},
      {"libsqlite3odbc-0.9998.so", "", Backend::Sqlite},
      {"psqlodbca.so", "15.0.18", Backend::PostgreSql},
      {"PSQLODBCW.SO", "", Backend::PostgreSql},
      {"libtdsodbc.so", "09.00.1399", Backend::MsSql2005},
      {"libmsodbcsql-18.3.so.2.1", "16.00.1000", Backend::MsSql2005},
      {"SQLSRV32.DLL", "08.00.2039", Backend::MsSql2000},
      {"SQLNCLI10.DLL", "07.00.623", Backend::MsSql7},
      {"SQLSRV32.DLL", "06.50.201", Backend::MsSql6},
      {"SQLSRV32.DLL", "04.21.0000", Backend::MsSql5},
      {"libmaodbc.so", "10.11", Backend::MySql},
      {"CWBODBC.DLL", "", Backend::As400},
      {"SQORA32.DLL", "", Backend::Unknown},
      {"SQORA7.DLL", "", Backend::Oracle},
      {"libfoo.so", "", Backend::Unknown},
  };
  // The file name is streamed into a failing expectation, so the output shows which row broke.
  for (const Case& c : cases)
    EXPECT_EQ(classify_backend(c.file, c.version, "").kind, c.kind) << c.file;
}

// Besides the kind, classify_backend fills in per-back-end settings. These checks pin several of
// them to the driver file and version.
TEST(Backend, VersionRulesAndSettings) {
  const BackendInfo b2005 = classify_backend("libtdsodbc.so", "09.00", "");
  EXPECT_EQ(b2005.max_statements, 0);
  EXPECT_EQ(b2005.join, JoinSyntax::Odbc30);
  EXPECT_TRUE(b2005.full_outer_join);
  // A 06.00 driver reports 255 for max_statements and no join syntax. The 09.00 driver above
  // reports 0 for max_statements, uses the Odbc30 join syntax and allows full outer joins.
  const BackendInfo b60 = classify_backend("SQLSRV32.DLL", "06.00", "");
  EXPECT_EQ(b60.max_statements, 255);
  EXPECT_FALSE(b60.has_join_syntax);
  // Only the file name decides these flags. MYODBC.DLL sets bind_after_execute but MYODBC3.DLL
  // does not, so the match is on the exact older name.
  EXPECT_TRUE(classify_backend("SQLNCLI11.DLL", "11.0", "").native_client);
  EXPECT_TRUE(classify_backend("MYODBC.DLL", "", "").bind_after_execute);
  EXPECT_FALSE(classify_backend("MYODBC3.DLL", "", "").bind_after_execute);
  EXPECT_TRUE(classify_backend("CWBODBC.DLL", "", "").clipstrings_off);
  // The third argument is the version compared for access_too_old: 4.00.1234 is too old and
  // 4.00.6019 is not, so the cut-off lies between those two builds.
  EXPECT_TRUE(classify_backend("ODBCJT32.DLL", "", "4.00.1234").access_too_old);
  EXPECT_FALSE(classify_backend("ODBCJT32.DLL", "", "4.00.6019").access_too_old);
  EXPECT_STREQ(backend_name(Backend::Sqlite), "SQLite");
  EXPECT_STREQ(backend_name(Backend::PostgreSql), "PostgreSQL");
  EXPECT_STREQ(backend_name(Backend::MsSql2005), "Microsoft SQL Server 2005");
  // MySql has no display name and backend_name gives an empty string for it. backend_word gives a
  // short tag, "MSSQL" for MsSql7.
  EXPECT_STREQ(backend_name(Backend::MySql), "");
  EXPECT_STREQ(backend_word(Backend::MsSql7), "MSSQL");
}

// With no preferred name, only SQL Server style drivers survive: SQLite3 and PostgreSQL ANSI are
// dropped and the lower-case duplicate "sql server" is removed. The result is not in installed
// order: Driver 18 comes first, then the plain SQL Server driver, then Driver 17, then FreeTDS.
TEST(DriverChoice, CandidatesFilteredAndOrdered) {
  const std::vector<std::string> installed = {
      "SQLite3", "SQL Server", "ODBC Driver 17 for SQL Server", "PostgreSQL ANSI",
      "ODBC Driver 18 for SQL Server", "sql server", "FreeTDS"};
  EXPECT_EQ(choose_candidates(installed, ""),
            (std::vector<std::string>{"ODBC Driver 18 for SQL Server", "SQL Server",
                                      "ODBC Driver 17 for SQL Server", "FreeTDS"}));
  // A preferred name is matched regardless of case and put first, even when it is not a SQL Server
  // driver.
  EXPECT_EQ(choose_candidates(installed, "SQLite3").front(), "SQLite3");
  EXPECT_EQ(choose_candidates(installed, "postgresql ansi").front(), "PostgreSQL ANSI");
  // Among native client names, the one numbered 11.0 comes ahead of 10.0 and the unnumbered one.
  EXPECT_EQ(choose_candidates({"SQL Native Client", "SQL Server Native Client 10.0",
                               "SQL Server Native Client 11.0"},
                              "")
                .front(),
            "SQL Server Native Client 11.0");
  // With no preference and no SQL Server style driver installed, the list is empty rather than
  // falling back to another driver.
  EXPECT_TRUE(choose_candidates({"SQLite3", "PostgreSQL ANSI"}, "").empty());
  std::vector<std::string> many;
  for (int i = 0; i < 12; ++i) many.push_back("FreeTDS " + std::to_string(i));
  // Twelve matching drivers are cut down to eight candidates.
  EXPECT_EQ(choose_candidates(many, "").size(), 8u);
}

}  // namespace
}  // namespace vel::sql
