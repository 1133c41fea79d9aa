// links: velfiles veldrv velcore
//
// The runtime's overhead per NEXT on the in-memory test driver (libVelMemTest.so,
// built by runtime/files beside this program):
//   BM_FaultGuardOnly     the fault guard (runtime/core) around an empty function;
//   BM_DispatchOnly       the driver dispatcher alone (lock, fault guard) around a
//                         routine that does nothing;
//   BM_DispatchPrivate    the same for a control block private to one thread (no
//                         lock: what the state slot's process-wide lock costs);
//   BM_EntryNext          the driver's entry called directly: dispatcher + the
//                         driver's own NEXT (copying one record);
//   BM_TableNext          the file statement NEXT through a declared table (process-wide
//                         table: the dispatcher takes its lock);
//   BM_ThreadTableNext    the same on a table declared per thread (no lock).
// The runtime's own share is BM_TableNext - BM_EntryNext. Every case also reports the
// heap allocations per NEXT (operator new; those of the SET that starts the walk
// again every 1000 rows are not counted), which must be 0.
#include <benchmark/benchmark.h>

#include "bench/alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "drivers/common/drv_dispatch.h"
#include "runtime/core/error.h"
#include "runtime/core/fault_guard.h"
#include "runtime/files/driver_loader.h"
#include "runtime/files/table.h"


namespace {

#pragma pack(push, 1)
struct Rec {
  int32_t id;
  char name[32];
  int32_t amount;
};
#pragma pack(pop)

vel::files::TableDecl make_decl(bool per_thread) {
  vel::files::TableBuilder b("BENCH", "BEN", sizeof(Rec));
  b.name(per_thread ? "bench_thread" : "bench_shared").driver("MEMTEST").create()
      .field("ID", vel::Type::Long, VEL_MEMBER(Rec, id))
      .field("NAME", vel::Type::CString, 32, VEL_MEMBER(Rec, name))
      .field("AMOUNT", vel::Type::Long, VEL_MEMBER(Rec, amount))
      .key("PO_ID", {"ID"}).primary();
  if (per_thread) b.thread();
  return b.build();
}

constexpr int kRows = 1000;

vel::files::Table<Rec>& table(bool per_thread) {
  static bool registered = vel::files::register_driver("MEMTEST", "libVelMemTest.so", "MEMTEST$DrvReg");
  (void)registered;
  static vel::files::TableDecl shared_decl = make_decl(false);
  static vel::files::TableDecl thread_decl = make_decl(true);
  static auto* shared = new vel::files::Table<Rec>(shared_decl);
  static auto* threaded = new vel::files::Table<Rec>(thread_decl);
  vel::files::Table<Rec>& t = per_thread ? *threaded : *shared;
  if (!(t.instance().state & 1)) {  // not open yet: fill it
    t.remove();
    if (t.create() != 0 || t.open() != 0) std::abort();
    for (int i = 0; i < kRows; ++i) {
      t->id = i;
      t->amount = i * 10;
      if (t.add() != 0) std::abort();
    }
    t.set();
  }
  return t;
}

void report(benchmark::State& state, long allocations) {
  state.counters["allocs_per_call"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

void BM_FaultGuardOnly(benchmark::State& state) {
  vel::FaultInfo fault;
  int x = 0;
  const long before = g_allocations.load();
  for (auto _ : state)
    benchmark::DoNotOptimize(vel::run_guarded([](void* p) { ++*static_cast<int*>(p); }, &x, &fault));
  report(state, g_allocations.load() - before);
}
BENCHMARK(BM_FaultGuardOnly);

void dispatch_only(benchmark::State& state, uint8_t flags) {
  static DrvReg reg = [] {
    DrvReg r{};
    r.flags = kDrvFlagErrorResult;
    r.state_size = sizeof(vel::drv::DrvFileBase);
    return r;
  }();
  static const vel::drv::DrvDriver nothing{&reg, [](vel::drv::DrvCall&) -> intptr_t { return 0; },
                                           nullptr, nullptr, nullptr};
  Drv_FCB fcb{};
  fcb.name = "x";
  fcb.name_length = 1;
  fcb.flags = flags;
  Drv_ARG arg{};
  vel::drv::dispatch(nothing, 24, &fcb, &arg);  // activation outside the timing
  const long before = g_allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(vel::drv::dispatch(nothing, 24, &fcb, &arg));
  report(state, g_allocations.load() - before);
  vel::drv::dispatch(nothing, 104, &fcb, &arg);
}

void BM_DispatchOnly(benchmark::State& state) { dispatch_only(state, 0); }
BENCHMARK(BM_DispatchOnly);

void BM_DispatchPrivate(benchmark::State& state) { dispatch_only(state, kFcbPrivate); }
BENCHMARK(BM_DispatchPrivate);

void BM_EntryNext(benchmark::State& state) {
  vel::files::Table<Rec>& t = table(false);
  const DrvEntry entry = t.instance().driver()->entry;
  Drv_FCB* fcb = t.fcb();
  Drv_ARG arg{};
  long set_allocations = 0;
  const long before = g_allocations.load();
  for (auto _ : state) {
    if (entry(24, fcb, &arg) != 0) {  // SET once per kRows reads; its allocations
      vel::clear_error();              // (the driver's new order) are not NEXT's
      const long at = g_allocations.load();
      entry(41, fcb, &arg);
      set_allocations += g_allocations.load() - at;
    }
  }
  report(state, g_allocations.load() - before - set_allocations);
}
BENCHMARK(BM_EntryNext);

void next_loop(benchmark::State& state, bool per_thread) {
  vel::files::Table<Rec>& t = table(per_thread);
  t.set();
  long set_allocations = 0;
  const long before = g_allocations.load();
  for (auto _ : state) {
    if (t.next() != 0) {
      const long at = g_allocations.load();
      t.set();
      set_allocations += g_allocations.load() - at;
    }
  }
  report(state, g_allocations.load() - before - set_allocations);
}

void BM_TableNext(benchmark::State& state) { next_loop(state, false); }
BENCHMARK(BM_TableNext);

void BM_ThreadTableNext(benchmark::State& state) { next_loop(state, true); }
BENCHMARK(BM_ThreadTableNext);

}  // namespace

BENCHMARK_MAIN();
