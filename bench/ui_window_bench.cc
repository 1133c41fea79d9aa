// links: velui
// Opening and closing a window of 50 controls headless, and one trip of an event
// through the accept loop.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "runtime/ui/window.h"

namespace {

using namespace vel::ui;

// Storage that the entry and check controls point into; the texts are space-filled like
// fixed-width string fields.
struct Data {
  int32_t numbers[20] = {};
  char texts[20][30];
  Data() { std::memset(texts, ' ', sizeof texts); }
};

// Picks the control kind by i % 5 and lays the fifty controls out in five columns and ten rows.
// For i = 7 (kind 2, a string entry) x = 4 + 2 * 60 = 124 and y = 4 + 1 * 14 = 18. Several
// controls share the 20 number and text slots.
WindowSpec fifty(Data& d) {
  WindowSpec s;
  s.caption = "Bench";
  for (int i = 0; i < 50; ++i) {
    ControlSpec c;
    const int kind = i % 5;
    if (kind == 0) {
      c.type = ControlType::Prompt;
      c.text = "&Prompt";
    } else if (kind == 1) {
      c.type = ControlType::Entry;
      c.use = {vel::Type::Long, &d.numbers[i % 20], 4, 0};
      c.picture = "@n-12.2";
    } else if (kind == 2) {
      c.type = ControlType::Entry;
      c.use = {vel::Type::String, d.texts[i % 20], 30, 0};
      c.picture = "@s30";
    } else if (kind == 3) {
      c.type = ControlType::Check;
      c.text = "&Check";
      c.use = {vel::Type::Long, &d.numbers[(i + 1) % 20], 4, 0};
    } else {
      c.type = ControlType::Button;
      c.text = "&Button";
    }
    c.at = {4 + (i % 5) * 60, 4 + (i / 5) * 14, 56, 12};
    s.controls.push_back(c);
  }
  return s;
}

void BM_OpenClose50Controls(benchmark::State& state) {
  // With no front the window runs headless.
  set_front(nullptr);
  Data d;
  const WindowSpec spec = fifty(d);
  for (auto _ : state) {
    Window w(spec);
    w.accept();  // OpenWindow
    w.close();
  }
}
BENCHMARK(BM_OpenClose50Controls)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_PostAndAccept(benchmark::State& state) {
  set_front(nullptr);
  Data d;
  Window w(fifty(d));
  // Both accepts happen before timing, so the window's opening events stay out of the measured
  // loop.
  w.accept();
  w.accept();
  for (auto _ : state) {
    // Each iteration posts one user event and accepts it.
    w.post(ev::User + 1);
    w.accept();
  }
}
BENCHMARK(BM_PostAndAccept)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
