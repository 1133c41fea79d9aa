/*
 * Tests the runtime's fault guard and thread layer. run_guarded runs a procedure and reports a
 * hardware signal as a false result, with details in FaultInfo, while C++ exceptions pass through
 * it. Runtime threads get increasing numbers from start_thread and are waited on with join_thread.
 * Each has its own event queue fed by post_event and its own ThreadData instances. A failure
 * handler hears of faults and exceptions that end a runtime thread, and a plain thread can take a
 * number with adopt_current_thread until release_current_thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <set>
#include <string>

#include "runtime/core/fault_guard.h"
#include "runtime/core/thread.h"

namespace vel {
namespace {

TEST(FaultGuard, ReturnsNormallyWithoutAFault) {
  int ran = 0;
  FaultInfo f;
  EXPECT_TRUE(run_guarded([&] { ran = 1; }, &f));
  EXPECT_EQ(ran, 1);
}

TEST(FaultGuard, TurnsASegmentationFaultIntoAResult) {
  FaultInfo f;
  // The write goes through a volatile null pointer, so it is not optimized away and raises SIGSEGV
  // inside the guard; the description and call stack are then filled in.
  const bool ok = run_guarded([] {
    volatile int* p = nullptr;
    *p = 1;
  }, &f);
  EXPECT_FALSE(ok);
  EXPECT_EQ(f.signal, SIGSEGV);
  EXPECT_NE(f.description.find("Segmentation fault"), std::string::npos) << f.description;
  EXPECT_FALSE(f.call_stack.empty());
  // And again: the guard is re-armed after a fault.
  EXPECT_FALSE(run_guarded([] { raise(SIGBUS); }, &f));
  EXPECT_EQ(f.signal, SIGBUS);
  // A clean run after two faults returns true, so a caught fault leaves no state that spoils the
  // next call.
  EXPECT_TRUE(run_guarded([] {}, &f));
}

TEST(FaultGuard, NestsAndPassesExceptionsThrough) {
  FaultInfo inner, outer;
  bool inner_ok = true;
  const bool outer_ok = run_guarded([&] {
    // The inner guard catches SIGFPE, so the outer procedure returns normally and the outer guard
    // reports success.
    inner_ok = run_guarded([] { raise(SIGFPE); }, &inner);
  }, &outer);
  EXPECT_TRUE(outer_ok);
  EXPECT_FALSE(inner_ok);
  EXPECT_EQ(inner.signal, SIGFPE);
  // An exception is not treated as a fault: it leaves run_guarded and reaches the caller.
  EXPECT_THROW(run_guarded([] { throw std::runtime_error("x"); }, &outer), std::runtime_error);
  // The guard chain is intact after the exception.
  EXPECT_FALSE(run_guarded([] { raise(SIGILL); }, &outer));
}

TEST(Threads, StartGivesNewNumbersAndRunsTheProcedure) {
  std::atomic<int> seen{-1};
  // Inside the procedure, current_thread gives the same number that start_thread returned.
  const int n = start_thread([&] { seen = current_thread(); });
  ASSERT_GT(n, 0);
  // join_thread returns true here because the thread ended before the wait ran out.
  ASSERT_TRUE(join_thread(n, 5000));
  EXPECT_EQ(seen.load(), n);
  const int m = start_thread([] {});
  EXPECT_GT(m, n);  // never reused
  join_thread(m, 5000);
  EXPECT_FALSE(thread_alive(m));
  EXPECT_EQ(current_thread(), 0);  // the test's own thread is not a runtime thread
}

TEST(Threads, StackIsAtLeastOneMegabyteWhateverTheRequest) {
  // 25000 bytes is what the frame asks for; a procedure using 512 KiB of stack runs.
  std::atomic<bool> done{false};
  const int n = start_thread([&] {
    // The array is volatile and both of its ends are written and read, so all 512 KiB is used on
    // the stack. This fits only because the thread gets at least one megabyte despite the
    // 25000-byte request.
    volatile char big[512 * 1024];
    big[0] = 1;
    big[sizeof big - 1] = 2;
    done = big[0] + big[sizeof big - 1] == 3;
  }, 25000);
  ASSERT_TRUE(join_thread(n, 5000));
  EXPECT_TRUE(done);
}

TEST(Threads, AFaultOrExceptionEndsOnlyThatThread) {
  std::mutex m;
  std::set<int> failed;
  std::string last;
  // The handler runs on the failing threads, so the set and message it fills are guarded by the
  // mutex.
  set_thread_failure_handler([&](int thread, const std::string& msg) {
    std::lock_guard lock(m);
    failed.insert(thread);
    last = msg;
  });
  const int a = start_thread([] {
    volatile int* p = nullptr;
    *p = 7;
  });
  ASSERT_TRUE(join_thread(a, 5000));
  const int b = start_thread([] { throw std::runtime_error("boom"); });
  ASSERT_TRUE(join_thread(b, 5000));
  // The handler is removed before the checks, so no later thread calls into this test's locals
  // once they are gone.
  set_thread_failure_handler(nullptr);
  std::lock_guard lock(m);
  // The segmentation fault and the exception each end only their own thread and report its number,
  // while the test thread carries on.
  EXPECT_EQ(failed, (std::set<int>{a, b}));
  EXPECT_NE(last.find("boom"), std::string::npos);
}

TEST(Threads, EventsArePostedToAThreadsQueue) {
  std::atomic<int> sum{0};
  std::atomic<bool> ready{false};
  // The test yields until this thread has set ready, so events are posted only once the procedure
  // is running.
  const int n = start_thread([&] {
    ready = true;
    Event e;
    while (wait_event(&e, 5000) && e.code != 999) sum += e.code * 10 + e.control;
  });
  while (!ready) Vel$YIELD();
  // Each event carries code i and control i and adds i*10+i to the sum, giving 11, 22 and 33; code
  // 999 ends the loop.
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(post_event(n, {i, i, 0, 0, 0}));
  EXPECT_TRUE(post_event(n, {999}));
  ASSERT_TRUE(join_thread(n, 5000));
  EXPECT_EQ(sum.load(), 11 + 22 + 33);
  EXPECT_FALSE(post_event(n, {1}));  // ended
  Event e;
  EXPECT_FALSE(wait_event(&e, 0));  // not a runtime thread
}

TEST(Threads, PerThreadDataIsSeparateAndDestroyed) {
  static std::atomic<int> live{0};
  struct Counted {
    int value = 5;
    Counted() { ++live; }
    Counted(const Counted& o) : value(o.value) { ++live; }
    ~Counted() { --live; }
  };
  // Each runtime thread sees its own Counted starting at 5, so t1 reads 6 and t2 reads 7 rather
  // than 8.
  static ThreadData<Counted> data;
  const int before = live.load();
  std::atomic<int> a{0}, b{0};
  const int t1 = start_thread([&] { data->value += 1; a = data->value; });
  const int t2 = start_thread([&] { data->value += 2; b = data->value; });
  join_thread(t1, 5000);
  join_thread(t2, 5000);
  EXPECT_EQ(a.load(), 6);
  EXPECT_EQ(b.load(), 7);
  EXPECT_EQ(live.load(), before);  // both instances destroyed with their threads
}

TEST(Threads, AdoptingTheCallingThread) {
  std::atomic<int> n1{0}, again{0}, after{-1};
  // A plain std::thread is not a runtime thread until it adopts itself. Adopting again returns the
  // same number, and after release current_thread is back to 0.
  std::thread([&] {
    n1 = adopt_current_thread("main");
    again = adopt_current_thread();
    release_current_thread();
    after = current_thread();
  }).join();
  EXPECT_GT(n1.load(), 0);
  EXPECT_EQ(again.load(), n1.load());
  EXPECT_EQ(after.load(), 0);
}

}  // namespace
}  // namespace vel
