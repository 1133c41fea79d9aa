// links: velqt
// Measuring texts for the column auto-size: through the Qt front from a runtime
// thread (one trip to the Qt thread per call, however many texts) and headless; and
// the run-time controls of the focus marks: a frame and an indicator made, moved
// with the focus, and removed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <atomic>
#include <string>
#include <thread>

#include "runtime/core/text.h"
#include "runtime/core/thread.h"
#include "runtime/qt/qt_front.h"
#include "runtime/qt/units.h"
#include "runtime/ui/metrics.h"
#include "runtime/ui/window.h"

namespace {

using namespace vel::ui;

std::vector<std::string> texts(int64_t n) {
  std::vector<std::string> v;
  v.reserve(static_cast<size_t>(n));
  for (int64_t i = 1; i <= n; ++i) v.push_back(vel::utf8_to_cp1250("Kupac Đurđević d.o.o. " + std::to_string(i)));
  return v;
}

const Font kListFont{"DejaVu Sans", 9, 400, false, false};

void BM_MeasureThroughFront(benchmark::State& state) {
  const auto t = texts(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(measure_texts(kListFont, t));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MeasureThroughFront)->Arg(1)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_MeasureHeadless(benchmark::State& state) {
  const auto t = texts(state.range(0));
  for (auto _ : state)
    for (const std::string& s : t) benchmark::DoNotOptimize(approximate_text_size(kListFont, s));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MeasureHeadless)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One focus change of the marks, headless: the frame and indicator moved and shown.
void BM_FocusMarksMove(benchmark::State& state) {
  Front* f = front();
  set_front(nullptr);
  WindowSpec s;
  for (int i = 1; i <= 50; ++i) {
    ControlSpec e{ControlType::Entry, i};
    e.at = {40, 4 + i * 14, 100, 12};
    s.controls.push_back(e);
  }
  Window w(s);
  const int box = w.create_control(ControlType::Box);
  const int sign = w.create_control(ControlType::String);
  int i = 0;
  for (auto _ : state) {
    const Rect at = w.position(1 + (i++ % 50));
    w.set_position(box, at.x - 2, at.y - 2, at.w + 4, at.h + 4);
    w.set_prop(box, Prop::Fill, "65535");
    w.set_position(sign, at.x - 8, at.y, 6, 10);
    w.unhide(box, sign);
  }
  set_front(f);
}
BENCHMARK(BM_FocusMarksMove)->Unit(benchmark::kMicrosecond);

void BM_CreateAndDestroyControl(benchmark::State& state) {
  Front* f = front();
  set_front(nullptr);
  WindowSpec s;
  for (int i = 1; i <= 50; ++i) s.controls.push_back(ControlSpec{ControlType::Entry, i});
  Window w(s);
  for (auto _ : state) w.destroy_control(w.create_control(ControlType::Box));
  set_front(f);
}
BENCHMARK(BM_CreateAndDestroyControl)->Unit(benchmark::kMicrosecond);

}  // namespace

// Qt runs on the main thread, as in a program; the benchmarks on a runtime thread.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QFont base("DejaVu Sans", 9);
  QApplication::setFont(base);
  vel::qt::init_units(base);
  vel::qt::QtFront front;
  set_front(&front);
  benchmark::Initialize(&argc, argv);
  vel::start_thread([] {
    benchmark::RunSpecifiedBenchmarks();
    QMetaObject::invokeMethod(qApp, [] { QApplication::quit(); }, Qt::QueuedConnection);
  });
  QApplication::exec();
  set_front(nullptr);
  benchmark::Shutdown();
  return 0;
}
