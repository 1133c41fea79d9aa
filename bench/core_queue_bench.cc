// links: velcore
//
// Queues of 100,000 records: adding, reading by position (the list box's path),
// sorting, inserting in key order and searching by key.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "runtime/core/queue.h"
#include "runtime/core/text.h"

namespace {

using vel::Queue;
using vel::QueueField;
using vel::Type;

constexpr int kRecords = 100000;
constexpr uint32_t kRecordSize = 48;
enum : int32_t { kId = 1, kName, kRandom1, kRandom2, kAmount };

// LONG id, STRING(20) name, two LONGs of random numbers, REAL amount, 8 spare bytes.
struct Fixture {
  char buf[kRecordSize] = {};
  std::unique_ptr<Queue> q = Queue::create(
      buf, kRecordSize,
      {{"B:ID", Type::Long, 0, 4, 0}, {"B:NAME", Type::String, 4, 20, 0},
       {"B:R1", Type::Long, 24, 4, 0}, {"B:R2", Type::Long, 28, 4, 0},
       {"B:AMOUNT", Type::Real, 32, 8, 0}});
  std::mt19937 rng{42};

  void fill_buffer(int32_t id) {
    std::memcpy(buf, &id, 4);
    static const char* kNames[] = {"Petrovi\xE6", "jovanovi\xE6", "\x8A" "ARI\xC6", "Nikoli\xE6",
                                   "\x9A" "ari\xE6", "Markovi\xE6", "ili\xE6", "\xC8OLI\xC6"};
    const std::string name = std::string(kNames[rng() % 8]) + " " + std::to_string(rng() % 1000);
    vel::set_string_field(buf + 4, 20, name);
    const int32_t r1 = static_cast<int32_t>(rng()), r2 = static_cast<int32_t>(rng());
    std::memcpy(buf + 24, &r1, 4);
    std::memcpy(buf + 28, &r2, 4);
    const double amount = static_cast<double>(rng() % 1000000) / 100;
    std::memcpy(buf + 32, &amount, 8);
  }
  void fill_queue() {
    q->free();
    for (int32_t i = 1; i <= kRecords; ++i) {
      fill_buffer(i);
      q->add();
    }
  }
};

void BM_Add(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    state.PauseTiming();
    f.q->free();
    state.ResumeTiming();
    for (int32_t i = 1; i <= kRecords; ++i) {
      std::memcpy(f.buf, &i, 4);
      f.q->add();
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Add)->Unit(benchmark::kMillisecond);

// GET(queue, position) at random positions: copies the record into the buffer.
void BM_GetByPosition(benchmark::State& state) {
  Fixture f;
  f.fill_queue();
  std::vector<int64_t> positions(4096);
  for (auto& p : positions) p = f.rng() % kRecords + 1;
  size_t i = 0;
  for (auto _ : state) {
    f.q->get(positions[i++ & 4095]);
    benchmark::DoNotOptimize(f.buf[0]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetByPosition);

// record(position): what a list box reads for each row it draws.
void BM_RecordAtPosition(benchmark::State& state) {
  Fixture f;
  f.fill_queue();
  size_t p = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.q->record(p % kRecords + 1));
    p += 7919;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordAtPosition);

// SORT of 100,000 records in random order by the key given as range(0):
// 0 = one LONG, 1 = STRING(20) without case then LONG id descending.
void BM_Sort(benchmark::State& state) {
  Fixture f;
  f.fill_queue();
  const int32_t by_long[] = {kRandom1};
  const int32_t by_name[] = {kName, -kId};
  const int32_t shuffle[] = {kRandom2};
  const vel::QueueKey key = state.range(0) == 0 ? vel::QueueKey{by_long, false}
                                                : vel::QueueKey{by_name, true};
  for (auto _ : state) {
    state.PauseTiming();
    f.q->sort({shuffle, false});  // a random order again
    state.ResumeTiming();
    f.q->sort(key);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetLabel(state.range(0) == 0 ? "LONG" : "STRING no case, -LONG");
}
BENCHMARK(BM_Sort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ADD(queue, key) of 100,000 records arriving in random order.
void BM_AddByKeyRandom(benchmark::State& state) {
  Fixture f;
  const int32_t by_long[] = {kRandom1};
  for (auto _ : state) {
    state.PauseTiming();
    f.q->free();
    state.ResumeTiming();
    for (int32_t i = 1; i <= kRecords; ++i) {
      const int32_t r = static_cast<int32_t>(f.rng());
      std::memcpy(f.buf + 24, &r, 4);
      f.q->add_by_key({by_long, false});
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_AddByKeyRandom)->Unit(benchmark::kMillisecond);

// GET(queue, key) on a queue sorted by that key (binary search).
void BM_GetByKeySorted(benchmark::State& state) {
  Fixture f;
  f.fill_queue();
  const int32_t by_id[] = {kId};
  f.q->sort({by_id, false});
  size_t i = 0;
  for (auto _ : state) {
    const int32_t id = static_cast<int32_t>((i++ * 7919) % kRecords) + 1;
    std::memcpy(f.buf, &id, 4);
    f.q->get_by_key({by_id, false});
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetByKeySorted);

}  // namespace

BENCHMARK_MAIN();
