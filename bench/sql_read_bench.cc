// The SQL driver's read path against a raw ODBC loop and Qt's ODBC driver.
//
// links: velfiles veldrv velcore odbc Qt6::Sql
//
// On SQLite (a file made here) and on PostgreSQL (the cluster of scripts/pg, port in
// VEL_PG_PORT; skipped when unset), over a table of 200,000 rows (LONG, STRING(30),
// REAL, DATE):
//   Driver/<be>/rows:N  SET and NEXT in key order through the runtime and the driver,
//                       N rows per fetch (BUFFER);
//   Raw/<be>            the same SELECT through the driver manager: bound columns,
//                       100-row block fetch, nothing else;
//   Qt/<be>             QSqlQuery over QODBC, forward only, every value read.
// And FirstRow/<be>/<rows>: the time from SET to the first row of tables of 100,
// 10,000 and 1,000,000 rows; Memory/<be>: the resident memory a whole walk of the
// million rows adds after its first 10,000 rows (counters rss_growth_kb, peak_kb).
// VEL_BENCH_PG_EXTRA (say "Fetch=300") adds connection settings on PostgreSQL to the
// driver, the raw loop and Qt alike.
//
// The driver reaches SQLite through the SQL Server build ("MSSQL", the preferred ODBC
// driver SQLite3 in the settings file made here) and PostgreSQL through the generic
// build ("ODBC", a complete connection string); the read path is the same code.
// Run: build/bin/sql_read_bench (after scripts/pg start and export VEL_PG_PORT=...).
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/odbc_raw.h"
#include "drivers/common/drv.h"
#include "runtime/core/error.h"
#include "runtime/files/table.h"
#include "runtime/files/table_decl.h"

namespace {

constexpr int kRows = 200000;
constexpr int kBigRows = 1000000;
constexpr int kSmallRows = 100;
constexpr int kMidRows = 10000;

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

bool pg() { return !g_pg_port.empty(); }

std::string sqlite_file() { return g_dir + "/bench.db"; }

// What the driver adds for PostgreSQL by itself; VEL_BENCH_PG_EXTRA adds more to both.
std::string pg_extra() {
  const char* e = std::getenv("VEL_BENCH_PG_EXTRA");
  return e && *e ? std::string(";") + e : std::string();
}

// The raw loop and Qt connect with what the driver would use: its defaults unless
// VEL_BENCH_PG_EXTRA sets them.
std::string raw_connection(bool postgres) {
  if (postgres) {
    const std::string extra = pg_extra();
    return "Driver={PostgreSQL ANSI};Server=127.0.0.1;Port=" + g_pg_port + extra +
           ";Database=vel;UID=vel;PWD=vel;ConnSettings=SET client_encoding TO 'WIN1250';"
           "UseDeclareFetch=1" + (extra.find("Fetch=") == std::string::npos ? ";Fetch=1000" : "");
  }
  return "Driver={SQLite3};Database=" + sqlite_file() + ";StepAPI=1;Timeout=5000";
}

// --- preparing the tables through the driver manager ---------------------------------

// A plain connection with the benchmark's connection string.
struct Raw : RawOdbc {
  explicit Raw(bool postgres) : RawOdbc(raw_connection(postgres)) {}
};

std::string table_name(int rows) { return "bench_" + std::to_string(rows); }

void make_table(Raw& db, bool postgres, int rows) {
  const std::string t = table_name(rows);
  if (db.count(t) == rows) return;
  db.exec("DROP TABLE " + t);
  db.exec("CREATE TABLE " + t +
          " (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(30), amount DOUBLE PRECISION, day DATE)");
  if (postgres) {
    db.exec("INSERT INTO " + t + " SELECT x, 'Name ' || x, x * 1.5, DATE '2024-01-01' + (x % 3000) "
            "FROM generate_series(1, " + std::to_string(rows) + ") AS x");
    db.exec("ANALYZE " + t);
  } else {
    db.exec("INSERT INTO " + t + " WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
            "WHERE x < " + std::to_string(rows) + ") SELECT x, 'Name ' || x, x * 1.5, "
            "date('2024-01-01', '+' || (x % 3000) || ' days') FROM c");
  }
}

// --- the driver ------------------------------------------------------------------------

std::string driver_owner(bool postgres) {
  if (postgres)
    return "DRIVER={PostgreSQL ANSI};Server=127.0.0.1;Port=" + g_pg_port + pg_extra() +
           ";Database=vel;UID=vel;PWD=vel";
  return "," + sqlite_file();
}

vel::files::TableDecl decl(bool postgres, int rows) {
  return vel::files::TableBuilder("BENCH", "BN", sizeof(Rec))
      .name(table_name(rows))
      .driver(postgres ? "ODBC" : "MSSQL")
      .owner(driver_owner(postgres))
      .field("ID", vel::Type::Long, VEL_MEMBER(Rec, id))
      .field("NAME", vel::Type::String, 30, VEL_MEMBER(Rec, name))
      .field("AMOUNT", vel::Type::Real, VEL_MEMBER(Rec, amount))
      .field("DAY", vel::Type::Date, VEL_MEMBER(Rec, day))
      .key("PK", {"ID"}).primary()
      .build();
}

void BM_Driver(benchmark::State& state, bool postgres) {
  const vel::files::TableDecl d = decl(postgres, kRows);
  vel::files::Table<Rec> t(d);
  if (t.open(0x42) != 0) {
    state.SkipWithError(Vel$FILEERRORMSG());
    return;
  }
  t.buffer(static_cast<int32_t>(state.range(0)));
  int64_t rows = 0;
  for (auto _ : state) {
    t.set_key(1);
    int64_t sum = 0;
    while (t.next() == 0) {
      sum += t->id;
      ++rows;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(rows);
  t.close();
}

// --- the raw loop ----------------------------------------------------------------------

void BM_Raw(benchmark::State& state, bool postgres) {
  Raw db(postgres);
  if (!db.ok()) {
    state.SkipWithError("cannot connect");
    return;
  }
  constexpr int kBlock = 100;
  static SQLINTEGER id[kBlock];
  static char name[kBlock][31];
  static double amount[kBlock];
  static DATE_STRUCT day[kBlock];
  static SQLLEN ind[4][kBlock];
  int64_t rows = 0;
  const std::string sql = "SELECT ID,NAME,AMOUNT,DAY FROM " + table_name(kRows) + " ORDER BY ID";
  for (auto _ : state) {
    SQLHSTMT st;
    SQLAllocHandle(SQL_HANDLE_STMT, db.dbc(), &st);
    SQLSetStmtAttr(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlock), 0);
    SQLULEN fetched = 0;
    SQLSetStmtAttr(st, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    SQLBindCol(st, 1, SQL_C_SLONG, id, sizeof id[0], ind[0]);
    SQLBindCol(st, 2, SQL_C_CHAR, name, sizeof name[0], ind[1]);
    SQLBindCol(st, 3, SQL_C_DOUBLE, amount, sizeof amount[0], ind[2]);
    SQLBindCol(st, 4, SQL_C_TYPE_DATE, day, sizeof day[0], ind[3]);
    SQLExecDirect(st, (SQLCHAR*)sql.c_str(), SQL_NTS);
    int64_t sum = 0;
    while (SQL_SUCCEEDED(SQLFetchScroll(st, SQL_FETCH_NEXT, 0))) {
      for (SQLULEN i = 0; i < fetched; ++i) sum += id[i];
      rows += static_cast<int64_t>(fetched);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(rows);
}

// --- Qt's ODBC driver -------------------------------------------------------------------

void BM_Qt(benchmark::State& state, bool postgres) {
  const QString name = postgres ? "pg" : "sqlite";
  int64_t rows = 0;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", name);
    db.setDatabaseName(QString::fromStdString(raw_connection(postgres)));
    if (!db.open()) {
      state.SkipWithError("QODBC cannot connect");
      return;
    }
    const QString sql = QString::fromStdString("SELECT ID,NAME,AMOUNT,DAY FROM " + table_name(kRows) +
                                               " ORDER BY ID");
    for (auto _ : state) {
      QSqlQuery q(db);
      q.setForwardOnly(true);
      q.exec(sql);
      int64_t sum = 0;
      while (q.next()) {
        sum += q.value(0).toInt();
        benchmark::DoNotOptimize(q.value(1).toString());
        benchmark::DoNotOptimize(q.value(2).toDouble());
        benchmark::DoNotOptimize(q.value(3).toDate());
        ++rows;
      }
      benchmark::DoNotOptimize(sum);
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
  state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(rows);
}

// --- first row and memory ---------------------------------------------------------------

long status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  return -1;
}

void BM_FirstRow(benchmark::State& state, bool postgres) {
  const int rows = static_cast<int>(state.range(0));
  const vel::files::TableDecl d = decl(postgres, rows);
  vel::files::Table<Rec> t(d);
  if (t.open(0x42) != 0) {
    state.SkipWithError(Vel$FILEERRORMSG());
    return;
  }
  t.buffer(100);
  for (auto _ : state) {
    t.set_key(1);
    if (t.next() != 0) state.SkipWithError("no first row");
  }
  t.close();
}

void BM_Memory(benchmark::State& state, bool postgres) {
  const vel::files::TableDecl d = decl(postgres, kBigRows);
  vel::files::Table<Rec> t(d);
  if (t.open(0x42) != 0) {
    state.SkipWithError(Vel$FILEERRORMSG());
    return;
  }
  t.buffer(100);
  long growth = 0, at_start = 0;
  for (auto _ : state) {
    t.set_key(1);
    int64_t n = 0;
    while (t.next() == 0) {
      if (++n == 10000) at_start = status_kb("VmRSS:");
    }
    growth = status_kb("VmRSS:") - at_start;
    if (n != kBigRows) state.SkipWithError("short walk");
  }
  state.counters["rss_growth_kb"] = static_cast<double>(growth);
  state.counters["peak_kb"] = static_cast<double>(status_kb("VmHWM:"));
  t.close();
}

void prepare(bool postgres) {
  Raw db(postgres);
  if (!db.ok()) {
    std::fprintf(stderr, "sql_read_bench: cannot connect to %s\n", postgres ? "PostgreSQL" : "SQLite");
    std::exit(1);
  }
  for (int rows : {kSmallRows, kMidRows, kRows, kBigRows}) make_table(db, postgres, rows);
}

void register_all(bool postgres) {
  const std::string be = postgres ? "PostgreSQL" : "SQLite";
  benchmark::RegisterBenchmark(("Driver/" + be).c_str(), BM_Driver, postgres)
      ->Arg(1)->Arg(100)->ArgName("rows")->Unit(benchmark::kMillisecond)->MinTime(2);
  benchmark::RegisterBenchmark(("Raw/" + be).c_str(), BM_Raw, postgres)
      ->Unit(benchmark::kMillisecond)->MinTime(2);
  benchmark::RegisterBenchmark(("Qt/" + be).c_str(), BM_Qt, postgres)
      ->Unit(benchmark::kMillisecond)->MinTime(2);
  benchmark::RegisterBenchmark(("FirstRow/" + be).c_str(), BM_FirstRow, postgres)
      ->Arg(kSmallRows)->Arg(kMidRows)->Arg(kBigRows)->ArgName("table_rows")
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(("Memory/" + be).c_str(), BM_Memory, postgres)
      ->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  g_dir = prepare_sql_bench("velsql-bench", &g_pg_port);
  prepare(false);
  register_all(false);
  if (pg()) {
    prepare(true);
    register_all(true);
  } else {
    std::fprintf(stderr, "sql_read_bench: VEL_PG_PORT is not set; PostgreSQL is skipped\n");
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
