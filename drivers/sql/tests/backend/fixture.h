// What the backend tests share: the back end under test (SQLite or PostgreSQL, chosen
// when the test program is built), a raw ODBC connection to prepare and inspect
// tables, the declarations of the test tables, and the driver's trace.
//
// The same tests run against both back ends: velsql_sqlite_tests uses a SQLite file
// made by each test; velsql_pg_tests uses the private cluster of scripts/pg (its
// port in VEL_PG_PORT; the tests are skipped with a message when it is not set).
// Tables go through the runtime (vel::files::Table) to the plug-ins libVelMSS.so
// ("MSSQL") and libVelODB.so ("ODBC") beside the test program.
#pragma once
#include <sql.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/files/table.h"
#include "runtime/files/table_decl.h"

namespace vel::sqltest {

bool is_pg();
// The name of the back end ("SQLite", "PostgreSQL") and its word ("SQLITE", ...).
const char* backend_name();
const char* backend_word();
// Empty when the back end can be used, else why not (the test skips with it).
std::string unavailable();

// A directory of this test's own (removed at the end of the test program).
const std::string& work_dir();
// A table name no other test process uses at the same time.
std::string unique_table(const std::string& stem);

// Owner strings for the two builds. `extra` is appended as the owner's extra part.
std::string mss_owner(const std::string& extra = "");
std::string odbc_owner();
// For PostgreSQL tests: an owner logging in as `user` with `password`.
std::string pg_owner_as(const std::string& user, const std::string& password);

// A raw connection through the driver manager. Texts are UTF-8 both ways.
class RawDb {
 public:
  RawDb();
  ~RawDb();
  // Runs a statement; fails the test (ADD_FAILURE) with the server's message.
  bool exec(const std::string& sql);
  // Runs a statement that may fail; true when it succeeded.
  bool try_exec(const std::string& sql);
  // The first column of the first row as text ("" for NULL or no row).
  std::string value(const std::string& sql);
  // Every row's first column.
  std::vector<std::string> column(const std::string& sql);
  void drop(const std::string& table);

 private:
  SQLHENV env_ = nullptr;
  SQLHDBC dbc_ = nullptr;
};

#pragma pack(push, 1)
struct WalkRec {
  int32_t id;
  char name[20];       // STRING(20)
  double amount;       // REAL
  int32_t day;         // DATE
  char code[9];        // CSTRING(9)
  uint8_t price[5];    // DECIMAL(9,2)
};
#pragma pack(pop)

// The walk table: 30 rows, id 1..30; names with Serbian letters and a quote, several
// rows per name; code "" for every fifth row (the optional key leaves them out);
// keys: 1 PK (ID, primary), 2 BY_NAME (NAME, duplicates), 3 BY_CODE (CODE, optional,
// duplicates), 4 BY_DAY (-DAY, ID).
constexpr int kWalkRows = 30;
void create_walk_table(RawDb& db, const std::string& table, int rows = kWalkRows);
// The name of row `id`, in UTF-8.
std::string walk_name(int id);
vel::files::TableDecl walk_decl(const std::string& table, const char* driver,
                                const std::string& owner, const std::string& driver_string = "");

// The trace lines a file wrote, and the statements it prepared or executed.
std::vector<std::string> trace_lines(const std::string& path);
std::vector<std::string> statements(const std::string& path);
bool trace_has(const std::string& path, const std::string& text);
int trace_count(const std::string& path, const std::string& text);

// A trace file for one table: logging starts (property 29443) before it opens.
std::string start_trace(vel::files::File& t, const std::string& stem);

// A name as the server sees it: PostgreSQL folds unquoted names to lower case, SQLite
// takes them as declared.
std::string sql_case(const std::string& name);
// The walk table's column list as the driver writes it.
std::string walk_columns();

// The record's name without its padding, as UTF-8.
std::string utf8_name(const WalkRec& r);

}  // namespace vel::sqltest
