/*
 * Test support that runs the table tests against SQLite or PostgreSQL through ODBC. A static
 * object sets the driver environment before any test runs and removes the private work directory
 * at exit. owner_for supplies the owner string the tables connect with, creating this process's
 * PostgreSQL database on first use; a global test environment drops that database at the end.
 * BackendTest recreates and opens the tables before each test and closes them afterwards, and
 * RawDb reads and writes the same database directly to check what the tables did.
 */
#include "bransk/tests/backend.h"

#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bransk/globals.h"
#include "bransk/tables.h"
#include "runtime/core/error.h"

namespace bransk::test {
namespace {

// This is empty when VEL_PG_PORT is not set. unavailable() then skips the PostgreSQL tests instead
// of letting them fail.
std::string pg_port() {
  const char* p = std::getenv("VEL_PG_PORT");
  return p ? p : "";
}

// The name carries the process id, so parallel runs against one cluster get separate databases;
// pid 4242 gives "bransk_4242".
std::string pg_database() { return "bransk_" + std::to_string(getpid()); }

// The SQLite file is the one owner_for names, so a raw connection sees the rows the tables wrote.
// For SQLite the database argument is ignored.
std::string raw_connection_string(Backend b, const std::string& database) {
  if (b == Backend::kPostgresql)
    return "Driver={PostgreSQL ANSI};Server=127.0.0.1;Port=" + pg_port() + ";Database=" + database +
           ";UID=vel;PWD=vel;ConnSettings=SET client_encoding TO 'UTF8'";
  return "Driver={SQLite3};Database=" + work_dir() + "/ABC_2024.db;Timeout=5000";
}

// Gathers every diagnostic record in order, as "STATE text; " each, until SQLGetDiagRec stops
// returning SQL_SUCCESS. With no records the result is "".
std::string diag(SQLSMALLINT type, SQLHANDLE h) {
  SQLCHAR state[6] = {0}, text[512] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  std::string out;
  for (SQLSMALLINT i = 1; SQLGetDiagRec(type, h, i, state, &native, text, sizeof text, &len) == SQL_SUCCESS; ++i)
    out += std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text) + "; ";
  return out;
}

// A raw connection to any database of the cluster (the test's own is made from "vel").
struct Connection {
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
  // The handles are allocated before the connect is tried, so the destructor frees them even when
  // the connect fails.
  bool connect(const std::string& conn) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    const SQLRETURN r = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)conn.c_str(), SQL_NTS, nullptr, 0,
                                         nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(r)) ADD_FAILURE() << "raw connection failed: " << diag(SQL_HANDLE_DBC, dbc);
    return SQL_SUCCEEDED(r);
  }
  // SQL_NO_DATA counts as success, which covers an UPDATE or DELETE that matches no rows. With
  // quiet set, a failure only returns false and adds no test failure.
  bool exec(const std::string& sql, bool quiet = false) {
    SQLHSTMT st = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    const SQLRETURN r = SQLExecDirect(st, (SQLCHAR*)sql.c_str(), SQL_NTS);
    const bool good = SQL_SUCCEEDED(r) || r == SQL_NO_DATA;
    if (!good && !quiet) ADD_FAILURE() << sql << ": " << diag(SQL_HANDLE_STMT, st);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return good;
  }
  ~Connection() {
    // env is null only when connect was never called, and then there is nothing to free.
    if (!env) return;
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

// The environment the driver reads when it first loads: the project's ODBC driver
// registrations and a settings file naming SQLite as the preferred ODBC driver.
struct ProcessSetup {
  // Runs during static initialisation, before any test loads the driver. VEL_SOURCE_DIR overrides
  // the built-in BRANSK_SOURCE_DIR. The tables are declared for the driver "MSSQL", and the entry
  // written under that name is what the runtime reads through VEL_DRIVER_INI.
  ProcessSetup() {
    const char* src = std::getenv("VEL_SOURCE_DIR");
    const std::string source = src ? src : BRANSK_SOURCE_DIR;
    setenv("ODBCSYSINI", (source + "/odbc").c_str(), 1);
    setenv("ODBCINSTINI", "odbcinst.ini", 1);
    const std::string ini = work_dir() + "/drivers.ini";
    std::ofstream(ini) << "[MSSQL]\nDLL=SQLite3\n";
    setenv("VEL_DRIVER_INI", ini.c_str(), 1);
  }
  // Also when no test ran (a listing of the tests).
  ~ProcessSetup() {
    std::error_code ec;
    // The error_code overload keeps a missing or half-removed directory from throwing out of a
    // static destructor.
    std::filesystem::remove_all(work_dir(), ec);
  }
} const process_setup;

// Set only when CREATE DATABASE succeeded. owner_for reads it to create the database once, and
// Cleanup reads it to drop the database only when there is one.
bool pg_created = false;

// Removes the program's PostgreSQL database (the driver's pooled connections to it
// are still open, hence FORCE).
class Cleanup : public testing::Environment {
 public:
  // Connects to "vel" rather than the test database, because PostgreSQL does not drop the database
  // a session is connected to.
  void TearDown() override {
    if (!pg_created) return;
    Connection c;
    if (c.connect(raw_connection_string(Backend::kPostgresql, "vel")))
      c.exec("DROP DATABASE IF EXISTS " + pg_database() + " WITH (FORCE)");
    pg_created = false;
  }
};
// Registered during static initialisation, so googletest runs TearDown once after all tests.
// googletest owns the object.
testing::Environment* const cleanup = testing::AddGlobalTestEnvironment(new Cleanup);

}  // namespace

const char* backend_label(Backend b) { return b == Backend::kSqlite ? "SQLite" : "PostgreSQL"; }

// An empty result means the backend can run. SQLite never reports a reason.
std::string unavailable(Backend b) {
  if (b == Backend::kPostgresql && pg_port().empty())
    return "VEL_PG_PORT is not set: start the cluster with scripts/pg start and export its port";
  return {};
}

const std::string& work_dir() {
  // Made once, on the first call, and shared by the SQLite file and drivers.ini. mkdtemp replaces
  // the Xs in place and creates the directory.
  static const std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "bransk-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
      std::perror("bransk tests: no directory of their own under the temporary directory");
      std::abort();  // never fall back to a shared directory: it is removed at the end
    }
    return tmpl;
  }();
  return dir;
}

std::string owner_for(Backend b) {
  // The SQLite path is the owner's second comma-separated part.
  if (b == Backend::kSqlite) return "," + work_dir() + "/ABC_2024.db,,";
  // The first PostgreSQL call drops any leftover database of the same name from an earlier process
  // with this pid, then creates it. If creation fails, pg_created stays false and the next call
  // tries again.
  if (!pg_created) {
    Connection c;
    if (c.connect(raw_connection_string(b, "vel"))) {
      c.exec("DROP DATABASE IF EXISTS " + pg_database(), true);
      pg_created = c.exec("CREATE DATABASE " + pg_database() + " ENCODING 'UTF8'");
    }
  }
  // The third comma-separated part holds "UID=": the driver takes the owner whole as
  // its connection string (the commas sit in a harmless Description value).
  return "Driver={PostgreSQL ANSI};Server=127.0.0.1;Port=" + pg_port() + ";Database=" + pg_database() +
         ";Description=bransk,tests,;UID=vel;PWD=vel";
}

Dialect dialect_for(Backend b) { return b == Backend::kSqlite ? Dialect::kSqlite : Dialect::kPostgresql; }

RawDb::RawDb(Backend b) {
  auto* c = new Connection;
  // A SQLite raw connection ignores the database name and opens the shared file. A PostgreSQL one
  // opens this process's database, which owner_for must already have made.
  if (!c->connect(raw_connection_string(b, b == Backend::kPostgresql ? pg_database() : ""))) {
    delete c;
    // On failure env_ is left untouched. exec and rows check it before use, so they return false
    // or nothing.
    return;
  }
  env_ = c;
}

RawDb::~RawDb() { delete static_cast<Connection*>(env_); }

bool RawDb::exec(const std::string& sql) { return env_ && static_cast<Connection*>(env_)->exec(sql); }

// Each row becomes one string, with columns joined by "|" and NULL shown as "~", so (17, NULL,
// 'AB') gives "17|~|AB". Only the first 511 bytes of a longer value fit the buffer.
std::vector<std::string> RawDb::rows(const std::string& sql) {
  std::vector<std::string> out;
  if (!env_) return out;
  SQLHSTMT st = nullptr;
  SQLAllocHandle(SQL_HANDLE_STMT, static_cast<Connection*>(env_)->dbc, &st);
  if (!SQL_SUCCEEDED(SQLExecDirect(st, (SQLCHAR*)sql.c_str(), SQL_NTS))) {
    ADD_FAILURE() << sql << ": " << diag(SQL_HANDLE_STMT, st);
  } else {
    SQLSMALLINT cols = 0;
    SQLNumResultCols(st, &cols);
    while (SQL_SUCCEEDED(SQLFetch(st))) {
      std::string row;
      for (SQLSMALLINT i = 1; i <= cols; ++i) {
        char buf[512] = {0};
        SQLLEN ind = 0;
        SQLGetData(st, i, SQL_C_CHAR, buf, sizeof buf, &ind);
        if (i > 1) row += "|";
        row += ind == SQL_NULL_DATA ? "~" : buf;
      }
      out.push_back(row);
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  return out;
}

// Skips when the backend cannot run, then sets the owner, which creates the PostgreSQL database on
// first use. Each table is then removed, created and opened in that order, and the first failing
// step ends SetUp with the runtime's error message.
void BackendTest::SetUp() {
  if (const std::string why = unavailable(backend()); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(set_owner(owner_for(backend())));
  size_t n = 0;
  const TableEntry* all = tables(&n);
  for (size_t i = 0; i < n; ++i) {
    vel::files::File& t = *all[i].file;
    if (&t == &VUREK) continue;  // the register's work table is made by its test
    t.remove();                  // a table left by an earlier test (none is fine)
    ASSERT_EQ(t.create(), 0) << t.decl().label() << ": " << Vel$FILEERRORMSG();
    ASSERT_EQ(t.open(0x42), 0) << t.decl().label() << ": " << Vel$FILEERRORMSG();
  }
}

// Every table is closed, VUREK included, and the owner is cleared so the next test sets its own.
void BackendTest::TearDown() {
  size_t n = 0;
  const TableEntry* all = tables(&n);
  for (size_t i = 0; i < n; ++i) all[i].file->close();
  set_owner("");
}

// The parameter name gives each test the suffix "SQLite" or "PostgreSQL".
std::string backend_test_name(const testing::TestParamInfo<Backend>& info) {
  return backend_label(info.param);
}

}  // namespace bransk::test
