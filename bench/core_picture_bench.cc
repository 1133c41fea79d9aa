// links: velcore
//
// Display pictures: nanoseconds per call for formatting and deformatting, and the
// proof that a call allocates nothing. Every global operator new of the process is
// counted; each benchmark reports "allocs/call", and one whose timed loop allocated
// anything fails with an error.
#include <benchmark/benchmark.h>

#include "bench/alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "runtime/core/date.h"
#include "runtime/core/decimal.h"
#include "runtime/core/picture.h"

namespace {

using vel::Decimal;
using vel::Picture;

// Aborts on a picture that does not parse, so no benchmark times an unset Picture.
Picture picture(const char* text) {
  Picture p;
  if (!Picture::parse(text, &p)) std::abort();
  return p;
}

Decimal decimal(const char* text) {
  Decimal d;
  if (!Decimal::parse(text, &d)) std::abort();
  return d;
}

// Runs body once per iteration and reports the allocations it made per call.
template <class Body>
void measure(benchmark::State& state, Body body) {
  // body is taken by value and run once per iteration; allocations by the caller's setup, made
  // before this point, are not counted.
  const long before = g_allocations.load();
  for (auto _ : state) body();
  const long made = g_allocations.load() - before;
  state.counters["allocs/call"] =
      static_cast<double>(made) / static_cast<double>(state.iterations());
  if (made != 0) state.SkipWithError("heap allocation in the timed loop");
}

void BM_FormatDecimal_PreParsed(benchmark::State& state) {
  // Parsed once, outside the timed loop; BM_FormatDecimal_ParseAndFormat uses the same picture and
  // value, so the gap between the two is the cost of parsing.
  const Picture p = picture("@n-15.2B");
  Decimal v = decimal("-1234567.891");
  char buf[32];
  measure(state, [&] {
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(vel::format(p, v, buf, sizeof buf));
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_FormatDecimal_PreParsed);

void BM_FormatDecimal_ParseAndFormat(benchmark::State& state) {
  Decimal v = decimal("-1234567.891");
  const char* text = "@n-15.2B";
  char buf[32];
  measure(state, [&] {
    benchmark::DoNotOptimize(text);
    Picture p;
    // The picture is parsed again on every call, and its status is not looked at.
    Picture::parse(text, &p);
    benchmark::DoNotOptimize(vel::format(p, v, buf, sizeof buf));
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_FormatDecimal_ParseAndFormat);

void BM_FormatReal_PreParsed(benchmark::State& state) {
  const Picture p = picture("@n-17.2");
  double v = -1234567.891;
  char buf[32];
  measure(state, [&] {
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(vel::format(p, v, buf, sizeof buf));
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_FormatReal_PreParsed);

void BM_FormatLong_PreParsed(benchmark::State& state) {
  const Picture p = picture("@n05");
  int32_t v = 4242;
  char buf[16];
  measure(state, [&] {
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(vel::format(p, v, buf, sizeof buf));
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_FormatLong_PreParsed);

void BM_FormatDecimalField_PreParsed(benchmark::State& state) {
  const Picture p = picture("@n-17.2");
  unsigned char packed[8];
  decimal("-1234567.89").to_packed(packed, sizeof packed, 2);
  // Formats straight from an 8-byte, 2-place packed field through a FieldRef, with no Decimal made
  // by the caller.
  const vel::FieldRef f{vel::Type::Decimal, packed, sizeof packed, 2};
  char buf[32];
  measure(state, [&] {
    benchmark::DoNotOptimize(packed);
    benchmark::DoNotOptimize(vel::format(p, f, buf, sizeof buf));
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_FormatDecimalField_PreParsed);

void BM_FormatDate_PreParsed(benchmark::State& state) {
  const Picture p = picture("@D6.");
  // 29 February 2024, a leap day; BM_DeformatDate reads the same date back from text.
  vel::DayNumber day = vel::make_date(2, 29, 2024);
  char buf[16];
  measure(state, [&] {
    benchmark::DoNotOptimize(day);
    benchmark::DoNotOptimize(vel::format(p, day, buf, sizeof buf));
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_FormatDate_PreParsed);

void BM_DeformatNumber(benchmark::State& state) {
  const Picture p = picture("@n-15.2B");
  // Text with group separators and a leading minus, deformatted with the same picture as
  // BM_FormatDecimal_PreParsed.
  const char* text = "-1,234,567.89";
  Decimal v;
  measure(state, [&] {
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(vel::deformat(p, text, &v));
    benchmark::DoNotOptimize(v);
  });
}
BENCHMARK(BM_DeformatNumber);

void BM_DeformatDate(benchmark::State& state) {
  const Picture p = picture("@D6.");
  // Text for the same leap day as BM_FormatDate_PreParsed, read back through the @D6. picture.
  const char* text = "29.02.2024";
  vel::DayNumber day = 0;
  measure(state, [&] {
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(vel::deformat_date(p, text, &day));
    benchmark::DoNotOptimize(day);
  });
}
BENCHMARK(BM_DeformatDate);

}  // namespace

// Supplies main, which runs every BENCHMARK registered above.
BENCHMARK_MAIN();
