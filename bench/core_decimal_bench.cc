// links: velcore
//
// Packed decimals and Decimal arithmetic: nanoseconds per call, and proof that no
// call allocates. Every global operator new of the process is counted; a benchmark
// whose timed loop allocated anything fails with an error, and each reports
// "allocs/call".
#include <benchmark/benchmark.h>

#include "bench/alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "runtime/core/decimal.h"
#include "runtime/core/value.h"


namespace {

using vel::Decimal;

// Aborts on text that does not parse, so no benchmark ever runs on an unset operand.
Decimal D(const char* text) {
  Decimal d;
  if (!Decimal::parse(text, &d)) std::abort();
  return d;
}

// Runs the timed loop and checks that it allocated nothing.
template <class F>
void run_without_allocation(benchmark::State& state, F&& body) {
  // The count covers the whole timed loop and nothing before it, so setup in the caller is not
  // charged; allocs/call is the total divided by the iteration count, and any nonzero total fails
  // the benchmark.
  const long before = g_allocations.load();
  for (auto _ : state) body();
  const long allocated = g_allocations.load() - before;
  state.counters["allocs/call"] =
      benchmark::Counter(static_cast<double>(allocated) / static_cast<double>(state.iterations()));
  if (allocated != 0) state.SkipWithError("heap allocation in the timed loop");
}

void BM_ComparePackedSameLayout(benchmark::State& state) {
  // Same size and scale on both sides, with values that differ only in their last digit.
  uint8_t a[8], b[8];
  D("-123456.78").to_packed(a, 8, 2);
  D("-123456.79").to_packed(b, 8, 2);
  run_without_allocation(state, [&] { benchmark::DoNotOptimize(vel::compare_packed(a, 8, 2, b, 8, 2)); });
}
BENCHMARK(BM_ComparePackedSameLayout);

void BM_ComparePackedDifferentLayout(benchmark::State& state) {
  // 5 bytes with 2 places against 8 bytes with 4 places; 1234.56 and 1234.5601 differ only past
  // the first operand's scale, so the two scales must be lined up to tell them apart.
  uint8_t a[5], b[8];
  D("1234.56").to_packed(a, 5, 2);
  D("1234.5601").to_packed(b, 8, 4);
  run_without_allocation(state, [&] { benchmark::DoNotOptimize(vel::compare_packed(a, 5, 2, b, 8, 4)); });
}
BENCHMARK(BM_ComparePackedDifferentLayout);

void BM_CompareFieldDecimal(benchmark::State& state) {
  uint8_t a[8], b[8];
  D("99.5").to_packed(a, 8, 2);
  D("99.25").to_packed(b, 8, 2);
  // The left side is an 8-byte, 2-place packed field read through a FieldRef; b is raw bytes in
  // that same layout.
  const vel::FieldRef f{vel::Type::Decimal, a, 8, 2};
  run_without_allocation(state, [&] { benchmark::DoNotOptimize(vel::compare_field(f, b)); });
}
BENCHMARK(BM_CompareFieldDecimal);

// Two operands per benchmark: small business values and full 31-digit ones.
void binary_op(benchmark::State& state, Decimal (*op)(const Decimal&, const Decimal&, bool*),
               const char* a_text, const char* b_text) {
  Decimal a = D(a_text), b = D(b_text);
  // Passing a and b through DoNotOptimize on every iteration keeps the compiler from treating them
  // as constants and folding the call away; the flag's value is not looked at.
  run_without_allocation(state, [&] {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    bool flag;
    benchmark::DoNotOptimize(op(a, b, &flag));
  });
}

// Wraps Decimal::div so it fits the function-pointer parameter of binary_op.
Decimal div2(const Decimal& a, const Decimal& b, bool* flag) { return Decimal::div(a, b, flag); }

void BM_AddSameScale(benchmark::State& s) { binary_op(s, Decimal::add, "1234.56", "-99.99"); }
// 1234.5 has one place and 0.0625 four, so the operands must be brought to a common scale before
// adding.
void BM_AddMixedScale(benchmark::State& s) { binary_op(s, Decimal::add, "1234.5", "0.0625"); }
void BM_Add31Digits(benchmark::State& s) {
  binary_op(s, Decimal::add, "1234567890123456789012345678901", "0.9876543210987654321098765432109");
}
void BM_Mul(benchmark::State& s) { binary_op(s, Decimal::mul, "1234.56", "0.17"); }
void BM_Mul31Digits(benchmark::State& s) {
  binary_op(s, Decimal::mul, "1234567890123456.789012345678901", "9876543210.987654321098765432109");
}
void BM_Div(benchmark::State& s) { binary_op(s, div2, "1234.56", "365"); }
// One third has no exact decimal form, so the quotient is cut off at the type's precision instead
// of ending on its own.
void BM_DivOneThird(benchmark::State& s) { binary_op(s, div2, "1", "3"); }
void BM_Div31Digits(benchmark::State& s) {
  binary_op(s, div2, "1234567890123456.789012345678901", "9876543210.987654321098765432109");
}
BENCHMARK(BM_AddSameScale);
BENCHMARK(BM_AddMixedScale);
BENCHMARK(BM_Add31Digits);
BENCHMARK(BM_Mul);
BENCHMARK(BM_Mul31Digits);
BENCHMARK(BM_Div);
BENCHMARK(BM_DivOneThird);
BENCHMARK(BM_Div31Digits);

void BM_Compare(benchmark::State& state) {
  // Different scales, equal in the first four digits after the point and apart only in the fifth.
  const Decimal a = D("1234.5"), b = D("1234.50001");
  run_without_allocation(state, [&] { benchmark::DoNotOptimize(Decimal::compare(a, b)); });
}
BENCHMARK(BM_Compare);

void to_chars(benchmark::State& state, const char* text, int places) {
  const Decimal v = D(text);
  // kCharsBuffer is the buffer size the type declares for to_chars, so every value here fits.
  char buf[Decimal::kCharsBuffer];
  run_without_allocation(state, [&] {
    benchmark::DoNotOptimize(v.to_chars(buf, sizeof buf, places));
    // ClobberMemory makes the writes into buf count as used, so the conversion is not dropped.
    benchmark::ClobberMemory();
  });
}
void BM_ToChars(benchmark::State& s) { to_chars(s, "-1234.56", -1); }
// Four places cut to two, so this one measures rounding as well.
void BM_ToCharsRounded(benchmark::State& s) { to_chars(s, "-1234.5678", 2); }
void BM_ToChars31Digits(benchmark::State& s) { to_chars(s, "-123456789012345.6789012345678901", -1); }
BENCHMARK(BM_ToChars);
BENCHMARK(BM_ToCharsRounded);
BENCHMARK(BM_ToChars31Digits);

void BM_Parse(benchmark::State& state) {
  run_without_allocation(state, [&] {
    // A fresh Decimal each iteration, parsed from the same literal.
    Decimal d;
    benchmark::DoNotOptimize(Decimal::parse("-1234.56", &d));
    benchmark::DoNotOptimize(d);
  });
}
BENCHMARK(BM_Parse);

void BM_FromPacked(benchmark::State& state) {
  uint8_t a[8];
  D("-123456.78").to_packed(a, 8, 2);
  run_without_allocation(state, [&] { benchmark::DoNotOptimize(Decimal::from_packed(a, 8, 2)); });
}
BENCHMARK(BM_FromPacked);

void BM_ToPacked(benchmark::State& state) {
  // Three places stored into a 2-place packed field, so to_packed has to give up the last digit.
  const Decimal v = D("-123456.785");
  uint8_t a[8];
  run_without_allocation(state, [&] {
    benchmark::DoNotOptimize(v.to_packed(a, 8, 2));
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_ToPacked);

// The SQL driver's read of one DECIMAL column: text in, packed field out.
void BM_StackTextToField(benchmark::State& state) {
  uint8_t field[8];
  // One push and pop before run_without_allocation, so the stack's first take of storage falls
  // outside the counted loop.
  Vel$DPushLong(0);  // the thread's stack takes its storage once, before the timing
  Vel$DPopDec(field, 8, 2);
  run_without_allocation(state, [&] {
    // Each call turns the text into an 8-byte, 2-place packed field, the way the driver's DECIMAL
    // read does.
    Vel$DPushCString("-123456.78");
    Vel$DPopDec(field, 8, 2);
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_StackTextToField);

}  // namespace

// Supplies main, which runs every BENCHMARK registered above.
BENCHMARK_MAIN();
