// A plain ODBC connection through the driver manager, for the SQL benchmarks: it
// prepares their tables and is the "raw loop" the drivers are measured against.
#pragma once
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The SQL benchmarks' surroundings: their folder (VEL_BENCH_DIR, else `subdir` under
// the temporary directory), the project's ODBC driver registrations when none are set,
// and a driver settings file naming SQLite as the preferred ODBC driver. Returns the
// folder; *pg_port gets VEL_PG_PORT (empty: no PostgreSQL runs).
inline std::string prepare_sql_bench(const char* subdir, std::string* pg_port) {
  const char* keep = std::getenv("VEL_BENCH_DIR");
  const std::string dir = keep && *keep ? keep : (std::filesystem::temp_directory_path() / subdir).string();
  std::filesystem::create_directories(dir);
  if (const char* p = std::getenv("VEL_PG_PORT")) *pg_port = p;
  if (!std::getenv("ODBCSYSINI")) {
    const std::filesystem::path src = std::filesystem::path(__FILE__).parent_path().parent_path();
    setenv("ODBCSYSINI", (src / "odbc").c_str(), 1);
    setenv("ODBCINSTINI", "odbcinst.ini", 1);
  }
  const std::string ini = dir + "/drivers.ini";
  std::ofstream(ini) << "[MSSQL]\nDLL=SQLite3\n";
  setenv("VEL_DRIVER_INI", ini.c_str(), 1);
  return dir;
}

class RawOdbc {
 public:
  explicit RawOdbc(const std::string& connection) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    ok_ = SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, (SQLCHAR*)connection.c_str(), SQL_NTS,
                                         nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
  }
  ~RawOdbc() {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  RawOdbc(const RawOdbc&) = delete;
  RawOdbc& operator=(const RawOdbc&) = delete;

  bool ok() const { return ok_; }
  SQLHDBC dbc() const { return dbc_; }

  bool exec(const std::string& sql) {
    SQLHSTMT st;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
    const SQLRETURN r = SQLExecDirect(st, (SQLCHAR*)sql.c_str(), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return SQL_SUCCEEDED(r) || r == SQL_NO_DATA;
  }

  // The rows of a table, -1 when it cannot be counted.
  long count(const std::string& table) {
    SQLHSTMT st;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
    long n = -1;
    const std::string sql = "SELECT COUNT(*) FROM " + table;
    if (SQL_SUCCEEDED(SQLExecDirect(st, (SQLCHAR*)sql.c_str(), SQL_NTS)) && SQL_SUCCEEDED(SQLFetch(st))) {
      SQLINTEGER v = 0;
      SQLGetData(st, 1, SQL_C_SLONG, &v, 0, nullptr);
      n = v;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return n;
  }

 private:
  SQLHENV env_ = nullptr;
  SQLHDBC dbc_ = nullptr;
  bool ok_ = false;
};
