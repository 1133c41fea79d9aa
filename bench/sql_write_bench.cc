// The SQL driver's write path against a raw prepared INSERT loop.
//
// links: velfiles veldrv velcore odbc
//
// 100,000 rows (LONG, STRING(30), REAL, DATE) per iteration, into an emptied table:
//   Driver/<be>        ADD through the runtime and the driver, inside LOGOUT and COMMIT;
//   Raw/<be>           one prepared INSERT, its four parameters bound once, executed
//                      for each row in one transaction, committed;
//   DriverArray/<be>   the driver's array insert (property 29506 = 1000) inside
//                      LOGOUT and COMMIT;
//   RawArray/<be>      the raw INSERT with 1000-row parameter arrays, for reference.
// On SQLite (a file made here, through the SQL Server build and its preferred ODBC
// driver SQLite3) and on PostgreSQL (the cluster of scripts/pg, port in VEL_PG_PORT;
// skipped when unset; through the generic build with a complete connection string).
// Run: build/bin/sql_write_bench (after scripts/pg start and export VEL_PG_PORT=...).
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/odbc_raw.h"
#include "drivers/common/drv.h"
#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"
#include "runtime/files/table.h"
#include "runtime/files/table_decl.h"

namespace {

constexpr int kRows = 100000;
constexpr int kArray = 1000;
const char* const kTable = "wbench";

#pragma pack(push, 1)
struct Rec {
  int32_t id;
  char name[30];
  double amount;
  int32_t day;
};
#pragma pack(pop)

std::string g_dir;
std::string g_pg_port;

std::string sqlite_file() { return g_dir + "/write.db"; }

std::string raw_connection(bool postgres) {
  if (postgres)
    return "Driver={PostgreSQL ANSI};Server=127.0.0.1;Port=" + g_pg_port +
           ";Database=vel;UID=vel;PWD=vel;ConnSettings=SET client_encoding TO 'WIN1250';"
           "UseDeclareFetch=1;Fetch=1000";
  return "Driver={SQLite3};Database=" + sqlite_file() + ";StepAPI=1;Timeout=5000";
}

// A plain connection with the benchmark's connection string.
struct Raw : RawOdbc {
  explicit Raw(bool postgres) : RawOdbc(raw_connection(postgres)) {}
};

void make_table(bool postgres) {
  Raw db(postgres);
  if (!db.ok()) {
    std::fprintf(stderr, "sql_write_bench: cannot connect to %s\n", postgres ? "PostgreSQL" : "SQLite");
    std::exit(1);
  }
  db.exec(std::string("DROP TABLE ") + kTable);
  db.exec(std::string("CREATE TABLE ") + kTable +
          " (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(30), amount DOUBLE PRECISION, day DATE)");
}

// Empties the table between iterations (not timed).
void empty_table(bool postgres) {
  Raw db(postgres);
  db.exec(std::string(postgres ? "TRUNCATE TABLE " : "DELETE FROM ") + kTable);
}

void check_rows(benchmark::State& state, bool postgres) {
  Raw db(postgres);
  if (db.count(kTable) != kRows) state.SkipWithError("the table does not hold every row");
}

// The values of row i, the same for the driver and the raw loop.
void row_values(int i, int32_t* id, char* name, double* amount, int32_t* day) {
  *id = i + 1;
  std::snprintf(name, 31, "Name %d", i);
  *amount = i * 1.5;
  *day = 81000 + i % 3000;  // a day number
}

// --- the driver ------------------------------------------------------------------------

vel::files::TableDecl decl(bool postgres) {
  const std::string owner = postgres ? "DRIVER={PostgreSQL ANSI};Server=127.0.0.1;Port=" + g_pg_port +
                                           ";Database=vel;UID=vel;PWD=vel"
                                     : "," + sqlite_file();
  return vel::files::TableBuilder("WBENCH", "WB", sizeof(Rec))
      .name(kTable)
      .driver(postgres ? "ODBC" : "MSSQL")
      .owner(owner)
      .field("ID", vel::Type::Long, VEL_MEMBER(Rec, id))
      .field("NAME", vel::Type::String, 30, VEL_MEMBER(Rec, name))
      .field("AMOUNT", vel::Type::Real, VEL_MEMBER(Rec, amount))
      .field("DAY", vel::Type::Date, VEL_MEMBER(Rec, day))
      .key("PK", {"ID"}).primary()
      .build();
}

void BM_Driver(benchmark::State& state, bool postgres, int array) {
  const vel::files::TableDecl d = decl(postgres);
  vel::files::Table<Rec> t(d);
  if (t.open(0x42) != 0) {
    state.SkipWithError(Vel$FILEERRORMSG());
    return;
  }
  if (array) t.set_property(29506, std::to_string(array));
  char name[31];
  for (auto _ : state) {
    state.PauseTiming();
    empty_table(postgres);
    state.ResumeTiming();
    if (vel::files::logout(1, {&t}) != 0) state.SkipWithError(Vel$FILEERRORMSG());
    for (int i = 0; i < kRows; ++i) {
      Rec& r = t.rec();
      row_values(i, &r.id, name, &r.amount, &r.day);
      vel::set_string_field(r.name, sizeof r.name, name);
      if (t.add() != 0) {
        state.SkipWithError(Vel$FILEERRORMSG());
        break;
      }
    }
    if (vel::files::commit() != 0) state.SkipWithError(Vel$FILEERRORMSG());
  }
  t.close();
  check_rows(state, postgres);
  state.SetItemsProcessed(state.iterations() * kRows);
}

// --- the raw loop ----------------------------------------------------------------------

void BM_Raw(benchmark::State& state, bool postgres, int array) {
  Raw db(postgres);
  if (!db.ok()) {
    state.SkipWithError("cannot connect");
    return;
  }
  const int n = array ? array : 1;
  std::vector<SQLINTEGER> id(n);
  std::vector<char> name(static_cast<size_t>(n) * 31);
  std::vector<double> amount(n);
  std::vector<DATE_STRUCT> day(n);
  std::vector<SQLLEN> ind(static_cast<size_t>(n), SQL_NTS), fixed(static_cast<size_t>(n), 0);
  SQLHSTMT st;
  SQLAllocHandle(SQL_HANDLE_STMT, db.dbc(), &st);
  const std::string sql = std::string("INSERT INTO ") + kTable + " (ID,NAME,AMOUNT,DAY) VALUES (?,?,?,?)";
  SQLPrepare(st, (SQLCHAR*)sql.c_str(), SQL_NTS);
  SQLSetStmtAttr(st, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(n)), 0);
  SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, id.data(), 0, fixed.data());
  SQLBindParameter(st, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 30, 0, name.data(), 31, ind.data());
  SQLBindParameter(st, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, amount.data(), 0, fixed.data());
  SQLBindParameter(st, 4, SQL_PARAM_INPUT, SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, day.data(), 0, fixed.data());
  for (auto _ : state) {
    state.PauseTiming();
    empty_table(postgres);
    state.ResumeTiming();
    SQLSetConnectAttr(db.dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    for (int i = 0; i < kRows; i += n) {
      for (int k = 0; k < n; ++k) {
        int32_t v = 0, dn = 0;
        row_values(i + k, &v, &name[static_cast<size_t>(k) * 31], &amount[k], &dn);
        id[k] = v;
        const vel::CivilDate c = vel::civil_from_day(dn);
        day[k] = DATE_STRUCT{static_cast<SQLSMALLINT>(c.year), static_cast<SQLUSMALLINT>(c.month),
                             static_cast<SQLUSMALLINT>(c.day)};
      }
      if (!SQL_SUCCEEDED(SQLExecute(st))) {
        state.SkipWithError("INSERT failed");
        break;
      }
    }
    SQLEndTran(SQL_HANDLE_DBC, db.dbc(), SQL_COMMIT);
    SQLSetConnectAttr(db.dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  check_rows(state, postgres);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void register_all(bool postgres) {
  const std::string be = postgres ? "PostgreSQL" : "SQLite";
  const int iterations = postgres ? 2 : 5;
  benchmark::RegisterBenchmark(("Driver/" + be).c_str(), BM_Driver, postgres, 0)
      ->Iterations(iterations)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(("Raw/" + be).c_str(), BM_Raw, postgres, 0)
      ->Iterations(iterations)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(("DriverArray/" + be).c_str(), BM_Driver, postgres, kArray)
      ->Iterations(iterations)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(("RawArray/" + be).c_str(), BM_Raw, postgres, kArray)
      ->Iterations(iterations)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  g_dir = prepare_sql_bench("velsql-wbench", &g_pg_port);
  make_table(false);
  register_all(false);
  if (!g_pg_port.empty()) {
    make_table(true);
    register_all(true);
  } else {
    std::fprintf(stderr, "sql_write_bench: VEL_PG_PORT is not set; PostgreSQL is skipped\n");
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
