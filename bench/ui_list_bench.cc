// links: velui
// A list box over 100 rows and over 1,000,000 rows: opening it (with its first page
// formatted) and scrolling it by pages must cost the same, since only the rows shown
// are read.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/ui/row_source.h"
#include "runtime/ui/window.h"

namespace {

using namespace vel::ui;

// Rows computed on demand: any count costs nothing until a row is asked for.
class Rows : public RowSource {
 public:
  explicit Rows(int64_t n) : n_(n) {}
  int64_t count() override { return n_; }
  vel::FieldRef field(int64_t row, int n) override {
    if (row < 1 || row > n_) return {};
    if (n == 1) {
      id_ = static_cast<int32_t>(row);
      return {vel::Type::Long, &id_, 4, 0};
    }
    if (n == 2) {
      name_ = "Kupac " + std::to_string(row);
      name_.resize(30, ' ');
      return {vel::Type::String, name_.data(), 30, 0};
    }
    amount_ = row * 1.25;
    return {vel::Type::Real, &amount_, 8, 0};
  }

 private:
  int64_t n_;
  int32_t id_ = 0;
  double amount_ = 0;
  std::string name_;
};

WindowSpec spec(RowSource* rows) {
  WindowSpec s;
  ControlSpec list{ControlType::List, 1};
  list.at = {0, 0, 300, 200};  // 20 rows shown
  list.from = rows;
  list.format = "40R~Šifra~@n07@120L~Naziv~@s30@60R~Iznos~@n-14.2@";
  s.controls = {list};
  return s;
}

void BM_ListOpen(benchmark::State& state) {
  set_front(nullptr);
  Rows rows(state.range(0));
  const WindowSpec s = spec(&rows);
  for (auto _ : state) {
    Window w(s);
    w.accept();
    benchmark::DoNotOptimize(w.list_page(1));
  }
}
BENCHMARK(BM_ListOpen)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_ListScrollPage(benchmark::State& state) {
  set_front(nullptr);
  Rows rows(state.range(0));
  Window w(spec(&rows));
  w.accept();
  w.accept();
  int64_t i = 0;
  for (auto _ : state) {
    input_key(w.id(), (i++ % 8) < 4 ? key::PgDn : key::PgUp, 1);  // 4 pages down, 4 up
    while (w.accept() && w.event() != ev::NewSelection) {
    }
    benchmark::DoNotOptimize(w.list_page(1));
  }
}
BENCHMARK(BM_ListScrollPage)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_ListJumpToEnd(benchmark::State& state) {
  set_front(nullptr);
  Rows rows(state.range(0));
  Window w(spec(&rows));
  w.accept();
  w.accept();
  int64_t i = 0;
  for (auto _ : state) {
    input_key(w.id(), (++i % 2) ? key::CtrlEnd : key::CtrlHome, 1);
    while (w.accept() && w.event() != ev::NewSelection) {
    }
    benchmark::DoNotOptimize(w.list_page(1));
  }
}
BENCHMARK(BM_ListJumpToEnd)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
