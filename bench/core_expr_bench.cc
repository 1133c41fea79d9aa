// links: velcore
// The expression language: a view's filter evaluated once per record, and the cost of
// compiling it. Each evaluation benchmark reports "allocs_per_eval", the heap
// allocations per evaluation counted by the operator new of this program.
#include <benchmark/benchmark.h>

#include "bench/alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/core/bind.h"
#include "runtime/core/date.h"
#include "runtime/core/expr_eval.h"
#include "runtime/core/expr_parser.h"
#include "runtime/core/text.h"
#include "runtime/core/value.h"


namespace {

using namespace vel;

struct Notp {
  int32_t datum;
  char naziv[30];
  uint8_t rabat[4];
};

// The delivery-note buffer, its resolver, the bound period and a few records that
// pass and fail the filter in different places.
class Fixture {
 public:
  Fixture() {
    resolver_.add("NOTP:Datum", {Type::Date, &buf_.datum, 4, 0});
    resolver_.add("NOTP:Naziv", {Type::String, buf_.naziv, 30, 0});
    resolver_.add("NOTP:Rabat", {Type::Decimal, buf_.rabat, 4, 2});
    od_ = make_date(3, 1, 2025);
    do_ = make_date(3, 31, 2025);
    bind("OdDatuma", od_);
    bind("DoDatuma", do_);
    const struct {
      int day, month;
      const char* naziv;
    } rows[kRows] = {{15, 3, "Čačak"}, {2, 3, "ČAČAK"}, {20, 3, "Šabac"}, {1, 4, "Čačak"}};
    for (int i = 0; i < kRows; ++i) {
      std::memset(&records_[i], 0, sizeof(Notp));
      records_[i].datum = make_date(rows[i].month, rows[i].day, 2025);
      set_string_field(records_[i].naziv, 30, utf8_to_cp1250(rows[i].naziv));
      Decimal r;
      Decimal::parse("2.5", &r);
      r.to_packed(records_[i].rabat, 4, 2);
    }
  }
  ~Fixture() { unbind_all(); }

  Expr compile(const char* utf8) {
    CompileResult r = compile_expression(utf8_to_cp1250(utf8), &resolver_);
    if (!r.ok()) std::abort();
    return std::move(r.expr);
  }
  void load(size_t i) { std::memcpy(&buf_, &records_[i % kRows], sizeof(Notp)); }

  static constexpr int kRows = 4;
  FieldListResolver resolver_;

 private:
  Notp buf_{};
  Notp records_[kRows];
  int32_t od_ = 0, do_ = 0;
};

constexpr const char* kTypical =
    "NOTP:Datum >= OdDatuma AND NOTP:Datum <= DoDatuma AND UPPER(NOTP:Naziv) = 'ČAČAK'";

void run_filter(benchmark::State& state, const char* filter) {
  Fixture f;
  const Expr e = f.compile(filter);
  size_t i = 0;
  long matched = 0;
  for (int warm = 0; warm < 8; ++warm) f.load(warm), matched += matches(e);
  const long before = g_allocations.load();
  for (auto _ : state) {
    f.load(i++);
    matched += matches(e);
  }
  const long allocations = g_allocations.load() - before;
  benchmark::DoNotOptimize(matched);
  state.counters["allocs_per_eval"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

// The typical filter of a period register: two date comparisons with bound names and
// a case-blind comparison of a STRING field with a Serbian constant.
void BM_FilterTypical(benchmark::State& state) { run_filter(state, kTypical); }
BENCHMARK(BM_FilterTypical);

// Only integer comparisons (the fast path).
void BM_FilterDatesOnly(benchmark::State& state) {
  run_filter(state, "NOTP:Datum >= OdDatuma AND NOTP:Datum <= DoDatuma");
}
BENCHMARK(BM_FilterDatesOnly);

// A packed decimal against a constant, and the query list's UPPER of a number.
void BM_FilterDecimal(benchmark::State& state) { run_filter(state, "NOTP:Rabat >= 2.5"); }
BENCHMARK(BM_FilterDecimal);
void BM_FilterUpperOfNumber(benchmark::State& state) {
  run_filter(state, "UPPER(NOTP:Rabat) = 2.5");
}
BENCHMARK(BM_FilterUpperOfNumber);

// Compiling the typical filter (done once per view, not per record).
void BM_CompileTypical(benchmark::State& state) {
  Fixture f;
  const std::string text = utf8_to_cp1250(kTypical);
  for (auto _ : state) {
    CompileResult r = compile_expression(text, &f.resolver_);
    benchmark::DoNotOptimize(r.expr.node_count());
  }
}
BENCHMARK(BM_CompileTypical);

}  // namespace

BENCHMARK_MAIN();
