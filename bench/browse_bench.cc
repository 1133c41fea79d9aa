// The browse over a large table: what opening it and paging through it cost.
//
// links: bransk velui velfiles veldrv velcore odbc
//
// On SQLite (a file made here, the family's NOTP table joined to NAZIVI, 100,000
// notes), through the runtime, the SQL driver and the class library's browse, a list
// of 20 rows on screen:
//   Open       OPEN of the browse: the view opened and the first page shown;
//   PageDown   one page down from the middle of the table;
//   ToEndAndBack  Ctrl+End, then page up 50 times and Ctrl+Home (the user's way
//              through a large list), counted as one pass;
//   Walk/pages:N  N pages down from the top, then N pages up; with N = 5,000 every
//              row of the table is shown once each way (last_row_shown: 100000).
// The counter rows_read_per_page says how many rows a page costs (a page and the row
// after it: never the table).
// Run: build/bin/browse_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/odbc_raw.h"
#include "bransk/browse_class.h"
#include "bransk/globals.h"
#include "bransk/tables.h"
#include "bransk/view_manager.h"
#include "runtime/files/view.h"
#include "runtime/ui/front.h"
#include "runtime/ui/window.h"

namespace {

namespace ui = vel::ui;
constexpr int kRows = 100000;
constexpr int kPage = 20;
std::string g_dir;

// A browse window over the notes, opened and closed with the object.
struct Browse {
  Browse() {
    ui::WindowSpec s;
    ui::ControlSpec list{ui::ControlType::List, 1};
    list.format = "20R~Broj~@n05@20L~Kupac~@s5@80L~Naziv~@s30@80L~Opis~@s30@";
    s.controls = {list};
    window = std::make_unique<ui::Window>(s);
    window->list(1)->set_page_rows(kPage);
    view = std::make_unique<vel::files::View>("BRW", bransk::NOTP);
    view->join(bransk::NAZIVI, bransk::NAZIVI.key("PO_KONTU"), {"NOTP:ANALITIKA"}).end();
    vm.INIT(*view);
    brw.INIT(*window, 1, vm);
    brw.ADDFIELD(bransk::NOTP, "NOTP:BROJ");
    brw.ADDFIELD(bransk::NOTP, "NOTP:ANALITIKA");
    brw.ADDFIELD(bransk::NAZIVI, "NAZ:NAZIV1");
    brw.ADDFIELD(bransk::NOTP, "NOTP:OPIS");
    brw.ADDSORTORDER(bransk::NOTP, bransk::NOTP.key("PO_BROJU"));
  }
  ~Browse() { brw.KILL(); }
  std::unique_ptr<ui::Window> window;
  std::unique_ptr<vel::files::View> view;
  bransk::VIEWMANAGER vm;
  bransk::BROWSECLASS brw;
};

void BM_Open(benchmark::State& state) {
  for (auto _ : state) {
    Browse b;
    if (b.brw.OPEN() != 0 || b.brw.ROWSSHOWN() != kPage) state.SkipWithError("OPEN failed");
  }
}

void BM_PageDown(benchmark::State& state) {
  Browse b;
  b.brw.OPEN();
  b.brw.LOCATE("50000");
  for (auto _ : state) {
    b.brw.SCROLL(ui::ListMove::PageDown);
    state.PauseTiming();
    if (b.brw.ROWSSHOWN() != kPage) state.SkipWithError("short page");
    b.brw.LOCATE("50000");
    state.ResumeTiming();
  }
  state.counters["rows_read_per_page"] = static_cast<double>(b.window->list(1)->count());
}

void BM_ToEndAndBack(benchmark::State& state) {
  Browse b;
  b.brw.OPEN();
  for (auto _ : state) {
    b.brw.SCROLL(ui::ListMove::Bottom);
    for (int i = 0; i < 50; ++i) b.brw.SCROLL(ui::ListMove::PageUp);
    b.brw.SCROLL(ui::ListMove::Top);
  }
  if (b.brw.CELL(1, 1) != "1") state.SkipWithError("not back at the first row");
}

void BM_Walk(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  Browse b;
  b.brw.OPEN();
  for (auto _ : state) {
    for (int i = 0; i < pages; ++i) b.brw.SCROLL(ui::ListMove::PageDown);
    state.counters["last_row_shown"] = std::stod(b.brw.CELL(b.brw.ROWSSHOWN(), 1));
    for (int i = 0; i < pages; ++i) b.brw.SCROLL(ui::ListMove::PageUp);
  }
  if (b.brw.CELL(1, 1) != "1") state.SkipWithError("not back at the first row");
  state.counters["pages_per_s"] =
      benchmark::Counter(2.0 * pages * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void prepare() {
  const std::string db = g_dir + "/ABC_2024.db";
  std::filesystem::remove(db);
  bransk::set_owner("," + db + ",,");
  if (bransk::NOTP.create() != 0 || bransk::NAZIVI.create() != 0 || bransk::NOTP.open(0x42) != 0 ||
      bransk::NAZIVI.open(0x42) != 0) {
    std::fprintf(stderr, "browse_bench: cannot make the tables\n");
    std::exit(1);
  }
  RawOdbc raw("Driver={SQLite3};Database=" + db + ";Timeout=5000");
  raw.exec("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<" + std::to_string(kRows) +
           ") INSERT INTO NOTP (SIFRAMAG,BROJ,DATUM,ANALITIKA,OPIS,VOZILO,RABAT,SHRAD,KNJIGA,DATUMF,BROJF)"
           " SELECT '001',x,80000+x,printf('%05d',1+(x*7)%500),'Opis '||x,'',0,1,1+x%3,0,'' FROM c");
  raw.exec("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<500)"
           " INSERT INTO NAZIVI (ANALITIKA,NAZIV1,ADRESA,SEDISTE,ZIRORACUN)"
           " SELECT printf('%05d',x),'Kupac '||x,'','Mesto','' FROM c");
  if (raw.count("NOTP") != kRows) {
    std::fprintf(stderr, "browse_bench: the notes were not made\n");
    std::exit(1);
  }
}

}  // namespace

BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageDown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToEndAndBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk)->Arg(10)->Arg(100)->ArgName("pages")->Unit(benchmark::kMillisecond);
// Every row of the table, a page at a time, to the end and back.
BENCHMARK(BM_Walk)->Arg(kRows / kPage)->ArgName("pages")->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  ui::set_front(nullptr);
  g_dir = (std::filesystem::temp_directory_path() / ("browse-bench-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(g_dir);
  if (!std::getenv("ODBCSYSINI")) {
    const std::filesystem::path src = std::filesystem::path(__FILE__).parent_path().parent_path();
    setenv("ODBCSYSINI", (src / "odbc").c_str(), 1);
    setenv("ODBCINSTINI", "odbcinst.ini", 1);
  }
  const std::string ini = g_dir + "/drivers.ini";
  std::ofstream(ini) << "[MSSQL]\nDLL=SQLite3\n";
  setenv("VEL_DRIVER_INI", ini.c_str(), 1);
  prepare();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bransk::NOTP.close();
  bransk::NAZIVI.close();
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
  return 0;
}
