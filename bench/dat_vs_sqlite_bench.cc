// links: velfiles veldrv velcore sqlite3
//
// VelDAT against SQLite 3 on the same records (a LONG, a STRING(30), a DECIMAL, a
// REAL, a date), one table with two keys/indexes (unique on the LONG, duplicates on
// the STRING): ADD of 200,000 records, GET by key for 200,000 random keys, NEXT over
// all records in key order. SQLite: prepared statements, one transaction, rollback
// journal on, synchronous NORMAL. VelDAT: through the runtime's file statements and
// libVelDAT.so, like a program; ADD measured in STREAM mode (the bulk-load mode, data
// reaching the system at FLUSH) and in the default mode (every ADD reaches the system
// before it returns). Prints each time and the ratio VelDAT / SQLite, and the growth
// of resident memory over the VelDAT walk.
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "runtime/core/decimal.h"
#include "runtime/files/table.h"
#include "runtime/files/table_decl.h"

namespace {

constexpr int kRecords = 200000;

#pragma pack(push, 1)
// Packed with no padding so the layout matches the offsets declared in decl(): 4 + 30 + 7 + 8 + 4
// = 53 bytes per record.
struct Rec {
  int32_t id;
  char name[30];
  uint8_t amount[7];  // DECIMAL(13,2)
  double rate;
  int32_t date;
};
#pragma pack(pop)

// Declares the table at path with the same five fields and two keys as the SQLite schema: a unique
// key on ID and a key allowing duplicates on NAME, both kept up to date on every ADD.
vel::files::TableDecl decl(const std::string& path) {
  return vel::files::TableBuilder("BENCH", "BEN", sizeof(Rec))
      .name(path).driver("Velmora").create()
      .field("ID", vel::Type::Long, VEL_MEMBER(Rec, id))
      .field("NAME", vel::Type::String, 30, VEL_MEMBER(Rec, name))
      .field("AMOUNT", vel::Type::Decimal, 7, VEL_MEMBER(Rec, amount)).places(2)
      .field("RATE", vel::Type::Real, VEL_MEMBER(Rec, rate))
      .field("DATE", vel::Type::Long, VEL_MEMBER(Rec, date))
      .key("PO_ID", {"ID"}).primary()
      .key("PO_NAME", {"NAME"}).dup()
      .build();
}

// Engine-neutral form of one record; fill() and the SQLite binds both read it, so both engines
// store identical values, with the amount kept as whole cents.
struct Row {
  int32_t id;
  std::string name;
  int64_t cents;
  double rate;
  int32_t date;
};

// Fixed seed 7, so every run builds the same rows.
std::vector<Row> make_rows() {
  std::mt19937 rng(7);
  std::vector<Row> rows(kRecords);
  std::vector<int32_t> ids(kRecords);
  // Ids 1, 4, 7 … 599998 are all distinct, so the unique key accepts each one; the shuffle makes
  // records arrive out of key order.
  for (int i = 0; i < kRecords; ++i) ids[i] = i * 3 + 1;
  std::shuffle(ids.begin(), ids.end(), rng);
  for (int i = 0; i < kRecords; ++i) {
    char name[31];
    // Names look like "Partner 01234567 Qx": 19 characters, well under the 30-byte field, so
    // nothing is cut.
    snprintf(name, sizeof name, "Partner %08u %c%c", static_cast<unsigned>(rng() % 100000000),
             'A' + static_cast<char>(rng() % 26), 'a' + static_cast<char>(rng() % 26));
    // cents stays below 100,000,000 (at most 999,999.99), rate runs from 0.00 to 99.99, and date
    // is a LONG from 80000 to 82999.
    rows[i] = {ids[i], name, static_cast<int64_t>(rng() % 100000000), (rng() % 10000) / 100.0,
               static_cast<int32_t>(80000 + rng() % 3000)};
  }
  return rows;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Reads the second field of /proc/self/statm (resident pages) and converts it to KiB; with
// 4096-byte pages, 1000 pages give 4000 KiB. Returns 0 when the file cannot be opened or parsed.
long resident_kib() {
  long pages = 0, resident = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (f) {
    if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// add holds the STREAM-mode time for the runtime and the only ADD time for SQLite; add_default
// holds the runtime's default-mode ADD time.
struct Times { double add = 0, add_default = 0, get = 0, next = 0; long walk_rss_kib = 0; };

void fill(Rec* r, const Row& row) {
  // Space-fills the whole record first so NAME is blank-padded; a 19-character name leaves 11
  // trailing spaces.
  memset(r, ' ', sizeof *r);
  r->id = row.id;
  memcpy(r->name, row.name.data(), std::min<size_t>(30, row.name.size()));
  // Divides in decimal arithmetic, so 12345 cents becomes exactly 123.45, then packs it into 7
  // bytes with 2 places.
  vel::Decimal v = vel::Decimal::div(vel::Decimal::from_long(row.cents), vel::Decimal::from_long(100));
  v.to_packed(r->amount, 7, 2);
  r->rate = row.rate;
  r->date = row.date;
}

Times run_veldat(const std::string& dir, const std::vector<Row>& rows, const std::vector<int32_t>& probes) {
  Times t;
  // Pass 0 loads bench.dat in STREAM mode and then runs GET and the walk on it; pass 1 loads
  // bench2.dat in default mode and times only ADD.
  for (int pass = 0; pass < 2; ++pass) {
    const bool stream = pass == 0;
    const std::string path = dir + (stream ? "/bench.dat" : "/bench2.dat");
    vel::files::TableDecl d = decl(path);
    vel::files::Table<Rec> f(d);
    if (f.create() || f.open(0x22)) { fprintf(stderr, "VelDAT open failed\n"); exit(1); }
    if (stream) f.stream();
    auto start = std::chrono::steady_clock::now();
    for (const Row& row : rows) {
      fill(&f.rec(), row);
      if (f.add()) { fprintf(stderr, "ADD failed\n"); exit(1); }
    }
    // FLUSH is inside the STREAM timing, so both modes are timed until the data has reached the
    // system.
    if (stream) f.flush();
    (stream ? t.add : t.add_default) = seconds_since(start);
    if (!stream) continue;
    // Closed and reopened so GET and the walk run on a fresh open of the file just loaded.
    f.close();
    f.open(0x22);
    start = std::chrono::steady_clock::now();
    for (int32_t id : probes) {
      // Every probe id was taken from the loaded rows, so any GET error ends the run.
      f->id = id;
      if (f.get(1)) { fprintf(stderr, "GET failed\n"); exit(1); }
    }
    t.get = seconds_since(start);
    // Memory is sampled just before and just after the walk, so the growth reported covers the
    // walk alone.
    const long before = resident_kib();
    start = std::chrono::steady_clock::now();
    // Walks in the order of the second key, as SQLite walks ORDER BY name.
    f.set_key(2);
    int n = 0;
    while (f.next() == 0) ++n;
    t.next = seconds_since(start);
    t.walk_rss_kib = resident_kib() - before;
    // The walk must see every record, or its time would not compare with SQLite's.
    if (n != kRecords) { fprintf(stderr, "walk saw %d\n", n); exit(1); }
  }
  return t;
}

// Treats OK, DONE and ROW as success; any other code prints the connection's message and exits.
void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    exit(1);
  }
}

Times run_sqlite(const std::string& dir, const std::vector<Row>& rows, const std::vector<int32_t>& probes) {
  Times t;
  sqlite3* db;
  check(sqlite3_open((dir + "/bench.sqlite").c_str(), &db), db);
  // Both indexes exist before loading, so the SQLite ADD time includes maintaining them, as the
  // runtime maintains both keys.
  check(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=NORMAL;"
                         "CREATE TABLE bench(id INTEGER, name TEXT, amount NUMERIC, rate REAL, date INTEGER);"
                         "CREATE UNIQUE INDEX by_id ON bench(id); CREATE INDEX by_name ON bench(name);",
                     nullptr, nullptr, nullptr), db);
  sqlite3_stmt* ins;
  check(sqlite3_prepare_v2(db, "INSERT INTO bench VALUES(?,?,?,?,?)", -1, &ins, nullptr), db);
  auto start = std::chrono::steady_clock::now();
  // All inserts share one transaction; the clock starts before BEGIN, so the write at COMMIT is
  // counted.
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
  char amount[32];
  for (const Row& row : rows) {
    sqlite3_bind_int(ins, 1, row.id);
    // SQLITE_STATIC holds because rows outlives the statement; the amount below is TRANSIENT
    // because its buffer is rewritten for every row.
    sqlite3_bind_text(ins, 2, row.name.data(), static_cast<int>(row.name.size()), SQLITE_STATIC);
    // Formats cents as decimal text, e.g. 12345 becomes "123.45".
    snprintf(amount, sizeof amount, "%lld.%02lld", static_cast<long long>(row.cents / 100), static_cast<long long>(row.cents % 100));
    sqlite3_bind_text(ins, 3, amount, -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(ins, 4, row.rate);
    sqlite3_bind_int(ins, 5, row.date);
    check(sqlite3_step(ins), db);
    sqlite3_reset(ins);
  }
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  t.add = seconds_since(start);
  sqlite3_finalize(ins);
  sqlite3_stmt* get;
  check(sqlite3_prepare_v2(db, "SELECT id, name, amount, rate, date FROM bench WHERE id=?", -1, &get, nullptr), db);
  // The probes and the walk share one transaction, opened before the clock starts.
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
  start = std::chrono::steady_clock::now();
  // A volatile sum of the column values keeps the reads from being optimized away.
  volatile double sink = 0;
  for (int32_t id : probes) {
    sqlite3_bind_int(get, 1, id);
    if (sqlite3_step(get) != SQLITE_ROW) { fprintf(stderr, "sqlite GET failed\n"); exit(1); }
    sink = sink + sqlite3_column_int(get, 0) + sqlite3_column_double(get, 3) + sqlite3_column_int(get, 4);
    (void)sqlite3_column_text(get, 1);
    (void)sqlite3_column_text(get, 2);
    sqlite3_reset(get);
  }
  t.get = seconds_since(start);
  sqlite3_finalize(get);
  sqlite3_stmt* walk;
  check(sqlite3_prepare_v2(db, "SELECT id, name, amount, rate, date FROM bench ORDER BY name", -1, &walk, nullptr), db);
  start = std::chrono::steady_clock::now();
  int n = 0;
  while (sqlite3_step(walk) == SQLITE_ROW) {
    sink = sink + sqlite3_column_int(walk, 0) + sqlite3_column_double(walk, 3) + sqlite3_column_int(walk, 4);
    (void)sqlite3_column_text(walk, 1);
    (void)sqlite3_column_text(walk, 2);
    ++n;
  }
  t.next = seconds_since(start);
  sqlite3_finalize(walk);
  // Ends the transaction opened before the probes.
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
  if (n != kRecords) { fprintf(stderr, "sqlite walk saw %d\n", n); exit(1); }
  return t;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/datbench.XXXXXX";
  // Both engines write into this one temporary folder, which is removed at the end.
  const std::string dir = mkdtemp(tmpl);
  const std::vector<Row> rows = make_rows();
  std::vector<int32_t> probes(kRecords);
  std::mt19937 rng(11);
  // Seed 11 draws probes only from ids that exist, with repeats allowed.
  for (auto& p : probes) p = rows[rng() % kRecords].id;
  // SQLite runs first; both engines get the same rows and probes.
  const Times s = run_sqlite(dir, rows, probes);
  const Times v = run_veldat(dir, rows, probes);
  printf("%-34s %10s %10s %8s\n", "200,000 records", "VelDAT s", "SQLite s", "ratio");
  printf("%-34s %10.3f %10.3f %8.2f\n", "ADD, both keys (STREAM)", v.add, s.add, v.add / s.add);
  // The default-mode ADD is compared with the same SQLite ADD time as the STREAM row.
  printf("%-34s %10.3f %10.3f %8.2f\n", "ADD, both keys (default flush)", v.add_default, s.add, v.add_default / s.add);
  printf("%-34s %10.3f %10.3f %8.2f\n", "GET by key, random", v.get, s.get, v.get / s.get);
  printf("%-34s %10.3f %10.3f %8.2f\n", "NEXT over all in key order", v.next, s.next, v.next / s.next);
  printf("resident memory growth over the VelDAT walk: %ld KiB\n", v.walk_rss_kib);
  std::filesystem::remove_all(dir);
  return 0;
}
