/*
 * These are the shared helpers of the backend tests. The back end is fixed when the program is
 * built (is_pg), and from it the helpers derive connection and owner strings. RawDb owns one ODBC
 * environment and connection, used to set up tables and inspect them apart from the driver under
 * test. create_walk_table fills the walk table with batched INSERTs. start_trace points a file's
 * driver trace at a log under work_dir, which statements, trace_has and trace_count later parse.
 * main prepares the ODBC environment variables and writes the driver and data source ini files
 * into work_dir before any test runs, then removes that directory after the run.
 */
#include "drivers/sql/tests/backend/fixture.h"

#include <gtest/gtest.h>
#include <sqlext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "drivers/common/drv.h"
#include "runtime/core/date.h"
#include "runtime/core/decimal.h"
#include "runtime/core/text.h"

namespace vel::sqltest {
namespace {

std::string pg_port() {
  const char* p = std::getenv("VEL_PG_PORT");
  return p ? p : "";
}

std::string raw_connection_string() {
  if (is_pg()) {
    return "Driver={PostgreSQL ANSI};Server=127.0.0.1;Port=" + pg_port() +
           ";Database=vel;UID=vel;PWD=vel;ConnSettings=SET client_encoding TO 'UTF8'";
  }
  return "Driver={SQLite3};Database=" + work_dir() + "/test.db;Timeout=2000";
}

// The diagnostic records are read from 1 upward until SQLGetDiagRec stops succeeding. Each adds
// "state text; " to the result, so a handle without diagnostics gives "".
std::string diag(SQLSMALLINT type, SQLHANDLE h) {
  SQLCHAR state[6] = {0}, text[512] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  std::string out;
  for (SQLSMALLINT i = 1; SQLGetDiagRec(type, h, i, state, &native, text, sizeof text, &len) == SQL_SUCCESS; ++i)
    out += std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text) + "; ";
  return out;
}

}  // namespace

// The choice is made at compile time. Each test program is built for one back end.
bool is_pg() {
#ifdef VEL_TEST_BACKEND_PG
  return true;
#else
  return false;
#endif
}

const char* backend_name() { return is_pg() ? "PostgreSQL" : "SQLite"; }
const char* backend_word() { return is_pg() ? "POSTGRESQL" : "SQLITE"; }

std::string unavailable() {
  // Only PostgreSQL can be unavailable, when its port is not in the environment. SQLite always
  // runs on a file in work_dir.
  if (is_pg() && pg_port().empty())
    return "VEL_PG_PORT is not set: start the cluster with scripts/pg start and export its port";
  return {};
}

const std::string& work_dir() {
  // The lambda runs once per process, so every test shares one directory. If mkdtemp fails, "/tmp"
  // is used instead.
  static const std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velsql-XXXXXX").string();
    const char* made = mkdtemp(tmpl.data());
    return std::string(made ? made : "/tmp");
  }();
  return dir;
}

std::string unique_table(const std::string& stem) {
  // For stem "def" in process 4242 the name is "vt_def_4242".
  return "vt_" + stem + "_" + std::to_string(getpid());
}

std::string mss_owner(const std::string& extra) {
  // The owner is a comma-separated list. On PostgreSQL it names host, database, user and password,
  // with the port last. On SQLite only the second field, the database file, is filled. Extra text
  // is joined with ";" on PostgreSQL and "," on SQLite.
  std::string owner = is_pg() ? "127.0.0.1,vel,vel,vel,Port=" + pg_port()
                              : "," + work_dir() + "/test.db,,";
  if (!extra.empty()) owner += is_pg() ? ";" + extra : "," + extra;
  return owner;
}

std::string odbc_owner() {
  // PostgreSQL through a data source of the test's own odbc.ini; SQLite through a
  // complete connection string.
  if (is_pg()) return "velpg,vel,vel";
  // On SQLite the owner is a complete connection string for the shared test.db.
  return "DRIVER={SQLite3};Database=" + work_dir() + "/test.db";
}

std::string pg_owner_as(const std::string& user, const std::string& password) {
  return "127.0.0.1,vel," + user + "," + password + ",Port=" + pg_port();
}

RawDb::RawDb() {
  // Without the back end the test skips (its SetUp says why); nothing to connect to.
  if (!unavailable().empty()) return;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
  SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
  const std::string conn = raw_connection_string();
  const SQLRETURN r = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(conn.c_str())),
                                       SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  // A failed connection fails the current test but does not throw. Later calls then run on the
  // unconnected handle.
  if (!SQL_SUCCEEDED(r)) ADD_FAILURE() << "raw connection failed: " << diag(SQL_HANDLE_DBC, dbc_);
}

RawDb::~RawDb() {
  if (!env_) return;
  SQLDisconnect(dbc_);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

bool RawDb::try_exec(const std::string& sql) {
  SQLHSTMT st = nullptr;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
  const SQLRETURN r = SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  // SQL_NO_DATA counts as success. ODBC returns it, for example, when an UPDATE or DELETE matches
  // no rows.
  return SQL_SUCCEEDED(r) || r == SQL_NO_DATA;
}

bool RawDb::exec(const std::string& sql) {
  SQLHSTMT st = nullptr;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
  const SQLRETURN r = SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
  const bool good = SQL_SUCCEEDED(r) || r == SQL_NO_DATA;
  if (!good) ADD_FAILURE() << sql << ": " << diag(SQL_HANDLE_STMT, st);
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  return good;
}

// Each row's first column is read as text into a 1024-byte buffer. A NULL becomes "", so it cannot
// be told apart from an empty string.
std::vector<std::string> RawDb::column(const std::string& sql) {
  std::vector<std::string> out;
  SQLHSTMT st = nullptr;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
  if (!SQL_SUCCEEDED(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS))) {
    ADD_FAILURE() << sql << ": " << diag(SQL_HANDLE_STMT, st);
  } else {
    while (SQL_SUCCEEDED(SQLFetch(st))) {
      char buf[1024] = {0};
      SQLLEN ind = 0;
      SQLGetData(st, 1, SQL_C_CHAR, buf, sizeof buf, &ind);
      out.push_back(ind == SQL_NULL_DATA ? "" : buf);
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  return out;
}

std::string RawDb::value(const std::string& sql) {
  const std::vector<std::string> v = column(sql);
  return v.empty() ? "" : v.front();
}

// Errors are ignored, so dropping a table that does not exist, as every SetUp does, is harmless.
void RawDb::drop(const std::string& table) {
  SQLHSTMT st = nullptr;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
  const std::string sql = "DROP TABLE " + table;
  SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
  SQLFreeHandle(SQL_HANDLE_STMT, st);
}

std::string walk_name(int id) {
  static const char* kNames[] = {"Čačak", "Đorđe", "Šabac", "Žarko", "O'Brien", "Ana", "ćevap"};
  // The 7 names repeat through the ids. Because 3 and 7 share no factor, ids 1 to 7 each get a
  // different name. For example, id 1 gives index 3 and id 30 gives 90 % 7 = 6.
  return kNames[(id * 3) % 7];
}

void create_walk_table(RawDb& db, const std::string& table, int rows) {
  db.drop(table);
  db.exec("CREATE TABLE " + table +
          " (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(20), amount DOUBLE PRECISION, "
          "day DATE, code VARCHAR(8), price DECIMAL(9,2))");
  std::string batch;
  for (int id = 1; id <= rows; ++id) {
    std::string name = walk_name(id);
    // Each quote is doubled for the SQL literal, and the search resumes past the pair. A name with
    // one quote ends up with two quote characters in a row.
    for (size_t p = name.find('\''); p != std::string::npos; p = name.find('\'', p + 2)) name.insert(p, "'");
    // Each row's date is one day after the previous row's.
    const CivilDate d = civil_from_day(make_date(1, 1, 2024) + id);
    char day[32], code[16], row[256];
    std::snprintf(day, sizeof day, "'%04d-%02d-%02d'", d.year, d.month, d.day);
    // Every fifth row gets an empty code. Otherwise the code is "C" and id % 7 in two digits, so
    // id 9 gives 'C02'.
    if (id % 5 == 0) std::snprintf(code, sizeof code, "''");
    else std::snprintf(code, sizeof code, "'C%02d'", id % 7);
    // Row 9, for example, gets amount 13.5 and price 9.25.
    std::snprintf(row, sizeof row, "(%d, '%s', %g, %s, %s, %d.25)", id, name.c_str(), id * 1.5, day,
                  code, id);
    batch += batch.empty() ? row : std::string(",") + row;
    // Rows go to the server 500 at a time, with one last INSERT for the remainder. The default 30
    // rows need a single INSERT.
    if (id % 500 == 0 || id == rows) {
      db.exec("INSERT INTO " + table + " VALUES " + batch);
      batch.clear();
    }
  }
}

vel::files::TableDecl walk_decl(const std::string& table, const char* driver,
                                const std::string& owner, const std::string& driver_string) {
  // The fields follow WalkRec's packed layout. Key 3 is optional and allows duplicates, so rows
  // with an empty code are left out of it. Key 4 orders by DAY descending, then ID.
  return vel::files::TableBuilder("WALK", "WLK", sizeof(WalkRec))
      .name(table)
      .driver(driver)
      .owner(owner)
      .driver_string(driver_string)
      .field("ID", Type::Long, VEL_MEMBER(WalkRec, id))
      .field("NAME", Type::String, 20, VEL_MEMBER(WalkRec, name))
      .field("AMOUNT", Type::Real, VEL_MEMBER(WalkRec, amount))
      .field("DAY", Type::Date, VEL_MEMBER(WalkRec, day))
      .field("CODE", Type::CString, 9, VEL_MEMBER(WalkRec, code))
      .field("PRICE", Type::Decimal, 5, VEL_MEMBER(WalkRec, price)).places(2)
      .key("PK", {"ID"}).primary()
      .key("BY_NAME", {"NAME"}).dup()
      .key("BY_CODE", {"CODE"}).dup().opt()
      .key("BY_DAY", {"-DAY", "ID"})
      .build();
}

std::vector<std::string> trace_lines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> statements(const std::string& path) {
  std::vector<std::string> out;
  for (const std::string& line : trace_lines(path)) {
    // Only lines that prepare or execute a statement count. The SQL is the text after " for " that
    // follows the verb.
    for (const char* verb : {" Preparing Statement ", " Executing Statement "}) {
      const size_t v = line.find(verb);
      if (v == std::string::npos) continue;
      const size_t f = line.find(" for ", v + std::strlen(verb));
      if (f == std::string::npos) continue;
      std::string sql = line.substr(f + 5);
      // The trace may end the line with the elapsed time. A line ending "... for DROP TABLE x (0.4
      // ms)" yields "DROP TABLE x". Text whose last parenthesis holds no " ms)" is kept whole.
      const size_t t = sql.rfind(" (");  // the elapsed time the trace appends
      if (t != std::string::npos && sql.back() == ')' && sql.find(" ms)", t) != std::string::npos)
        sql.erase(t);
      out.push_back(sql);
    }
  }
  return out;
}

bool trace_has(const std::string& path, const std::string& text) { return trace_count(path, text) > 0; }

int trace_count(const std::string& path, const std::string& text) {
  int n = 0;
  for (const std::string& line : trace_lines(path))
    for (size_t p = line.find(text); p != std::string::npos; p = line.find(text, p + 1)) ++n;
  return n;
}

std::string start_trace(vel::files::File& t, const std::string& stem) {
  const std::string path = work_dir() + "/" + stem + ".log";
  // The old log is removed first, so a file's trace holds only this run. The property must be set
  // before the file opens, so that opening is logged too.
  std::remove(path.c_str());
  t.set_property(vel::drv::kPropTraceFile, path);
  return path;
}

std::string sql_case(const std::string& name) { return is_pg() ? lower(name) : name; }

std::string walk_columns() { return sql_case("ID,NAME,AMOUNT,DAY,CODE,PRICE"); }

std::string utf8_name(const WalkRec& r) {
  // clip takes off the name's padding before the record text, stored as Windows-1250, is converted
  // to UTF-8.
  return cp1250_to_utf8(clip(std::string_view(r.name, sizeof r.name)));
}

}  // namespace vel::sqltest

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  using namespace vel::sqltest;
  const char* src = std::getenv("VEL_SOURCE_DIR");
  const std::string source = src ? src : VEL_TEST_SOURCE_DIR;
  // With the last argument 0, setenv keeps any value already in the environment, so a caller can
  // redirect each of these settings.
  setenv("ODBCSYSINI", (source + "/odbc").c_str(), 0);
  setenv("ODBCINSTINI", "odbcinst.ini", 0);
  // The settings file names the preferred ODBC driver of the SQL Server build.
  const std::string ini = work_dir() + "/drivers.ini";
  {
    std::ofstream out(ini);
    // The MSSQL plug-in looks up its ODBC driver here. On the PostgreSQL build it gets the
    // PostgreSQL driver, on the SQLite build the SQLite one.
    out << "[MSSQL]\nDLL=" << (is_pg() ? "PostgreSQL ANSI" : "SQLite3") << "\n";
  }
  setenv("VEL_DRIVER_INI", ini.c_str(), 0);
  // A data source of the test's own for the generic build.
  const std::string odbcini = work_dir() + "/odbc.ini";
  {
    std::ofstream out(odbcini);
    const char* port = std::getenv("VEL_PG_PORT");
    // Without VEL_PG_PORT this data source gets a fixed port. On PostgreSQL, unavailable() then
    // makes the tests skip.
    out << "[velpg]\nDriver=PostgreSQL ANSI\nServername=127.0.0.1\nPort=" << (port ? port : "54329")
        << "\nDatabase=vel\n";
  }
  setenv("ODBCINI", odbcini.c_str(), 0);
  const int rc = RUN_ALL_TESTS();
  std::error_code ec;
  // The directory stays when VEL_KEEP_TEST_DIR is set, so its databases and trace logs can be
  // inspected. Errors during removal are ignored through `ec`.
  if (!std::getenv("VEL_KEEP_TEST_DIR")) std::filesystem::remove_all(work_dir(), ec);
  return rc;
}
