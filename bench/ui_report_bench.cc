// links: velqt
// Printing a report of 10,000 detail lines: filling the pages, and writing them to a
// PDF file through the Qt front's renderer (seconds).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QFile>
#include <cstring>

#include "runtime/core/text.h"
#include "runtime/qt/report_render.h"
#include "runtime/qt/units.h"
#include "runtime/ui/report.h"

namespace {

using namespace vel::ui;

// The detail band's three fields refer into one Row by address, so each print reads whatever fill
// has just stored there; the Row must outlive the Report built over it.
struct Row {
  int32_t id = 0;
  char name[30];
  double amount = 0;
};

// Builds three bands: band 0 is the detail band that fill prints, band 1 a page header with the
// title, band 2 a page footer with the page number.
ReportSpec spec(Row& r) {
  auto field = [](vel::FieldRef use, const char* pic, Rect at) {
    ReportControlSpec c;
    c.use = use;
    c.picture = pic;
    c.at = at;
    return c;
  };
  ReportSpec s;
  s.bands.resize(3);
  // The detail fields sit side by side in one 45-unit line: id at x 0, name at 200, amount at
  // 1000.
  s.bands[0] = {BandKind::Detail, 45,
                {field({vel::Type::Long, &r.id, 4, 0}, "@n06", {0, 0, 150, 45}),
                 field({vel::Type::String, r.name, 30, 0}, "@s30", {200, 0, 700, 45}),
                 field({vel::Type::Real, &r.amount, 8, 0}, "@n-14.2", {1000, 0, 400, 45})}};
  ReportControlSpec title;
  title.text = vel::utf8_to_cp1250("IZVEŠTAJ čćžšđ ČĆŽŠĐ");
  title.at = {0, 0, 1500, 60};
  s.bands[1] = {BandKind::PageHeader, 100, {title}};
  ReportControlSpec page;
  page.kind = ReportControlSpec::Kind::PageNo;
  page.at = {1500, 10, 200, 45};
  s.bands[2] = {BandKind::PageFooter, 60, {page}};
  return s;
}

// Opens the report, prints band 0 once per line, closes it and hands back the filled document, so
// the timing covers everything Report does on print and close.
std::shared_ptr<ReportDocument> fill(int lines) {
  Row r;
  Report rep(spec(r));
  rep.open();
  for (int i = 1; i <= lines; ++i) {
    r.id = i;
    // The size bound is 30, the width of name.
    vel::set_string_field(r.name, sizeof r.name, vel::utf8_to_cp1250("Kupac Đurđević " + std::to_string(i)));
    r.amount = i * 1.5;
    rep.print(0);
  }
  rep.close();
  return rep.take();
}

void BM_Report10000LinesPaginate(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(fill(10000));
}
BENCHMARK(BM_Report10000LinesPaginate)->Unit(benchmark::kMillisecond);

void BM_Report10000LinesToPdf(benchmark::State& state) {
  QTemporaryDir dir;  // removed with the PDF when the benchmark ends
  if (!dir.isValid()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const QString path = dir.filePath("ui_report_bench.pdf");
  // Holds the page count of the last iteration only, as the counters after the loop report.
  size_t pages = 0;
  for (auto _ : state) {
    auto doc = fill(10000);
    pages = doc->pages.size();
    QString err;
    if (!vel::qt::write_pdf(*doc, path, &err)) state.SkipWithError(err.toStdString().c_str());
  }
  state.counters["pages"] = static_cast<double>(pages);
  // Read after the loop, so it is the size of the last PDF written.
  state.counters["pdf_bytes"] = static_cast<double>(QFile(path).size());
}
BENCHMARK(BM_Report10000LinesToPdf)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform lets QApplication start without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
