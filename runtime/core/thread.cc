/*
 * Runs procedures on numbered runtime threads and gives each one an event queue and per-thread
 * data slots. A process-wide Registry maps numbers to shared ThreadRecords. start_thread registers
 * a record before the OS thread exists. thread_main runs the procedure, reports failures and then
 * unregisters the record, which wakes join_thread. The thread_local t_current points each OS
 * thread at its record; a plain OS thread that uses per-thread data gets an unregistered record
 * numbered 0, freed by its thread_local destructor.
 */
#include "runtime/core/thread.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "runtime/core/fault_guard.h"

namespace vel {
namespace {

// A number of 0 marks a record that is not in the registry. m and cv guard the event queue.
struct ThreadRecord {
  int number = 0;
  std::string name;
  std::mutex m;
  std::condition_variable cv;
  std::deque<Event> events;
  std::vector<void*> slots;  // per-thread data instances, by slot index
};

struct Registry {
  std::mutex m;
  std::condition_variable ended;
  std::map<int, std::shared_ptr<ThreadRecord>> threads;
  int next_number = 1;
  std::deque<detail::SlotType> slot_types;  // deque: entries never move
  // This lock is separate from m, so swapping the handler never contends with thread registration
  // or lookups.
  std::mutex failure_m;
  ThreadFailureHandler on_failure;
};

Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: threads may outlive statics
  return *r;
}

// The record of the calling OS thread: a runtime thread's, or a private one made on
// demand for a plain OS thread that uses per-thread data.
struct Current {
  std::shared_ptr<ThreadRecord> record;
  ~Current();
};
thread_local Current t_current;

void destroy_slots(ThreadRecord& rec) {
  Registry& r = registry();
  for (size_t i = 0; i < rec.slots.size(); ++i) {
    if (!rec.slots[i]) continue;
    detail::SlotType type;
    {
      std::lock_guard lock(r.m);
      type = r.slot_types[i];
    }
    type.destroy(rec.slots[i]);
    rec.slots[i] = nullptr;
  }
  rec.slots.clear();
}

Current::~Current() {
  // Only number-0 records are freed here; registered threads free their slots in
  // unregister_thread, and thread_main clears the record first.
  if (record && record->number == 0) destroy_slots(*record);
}

std::shared_ptr<ThreadRecord> register_thread(std::string name) {
  auto rec = std::make_shared<ThreadRecord>();
  rec->name = std::move(name);
  Registry& r = registry();
  std::lock_guard lock(r.m);
  // The counter only grows, so an ended thread's number is never handed out again.
  rec->number = r.next_number++;
  r.threads[rec->number] = rec;
  return rec;
}

void unregister_thread(ThreadRecord& rec) {
  destroy_slots(rec);
  Registry& r = registry();
  {
    std::lock_guard lock(r.m);
    r.threads.erase(rec.number);
  }
  // The notification comes after the erase, so join_thread's predicate sees the thread gone.
  r.ended.notify_all();
}

void report_failure(int number, const std::string& message) {
  Registry& r = registry();
  ThreadFailureHandler handler;
  {
    std::lock_guard lock(r.failure_m);
    // The handler is copied out and called without the lock, so it may itself call
    // set_thread_failure_handler.
    handler = r.on_failure;
  }
  if (handler) handler(number, message);
  else std::fprintf(stderr, "Thread %d stopped: %s\n", number, message.c_str());
}

struct StartArgs {
  std::function<void()> fn;
  std::shared_ptr<ThreadRecord> record;
};

void* thread_main(void* p) {
  // This takes back ownership of the StartArgs released by start_thread.
  std::unique_ptr<StartArgs> args(static_cast<StartArgs*>(p));
  t_current.record = args->record;
  const int number = args->record->number;
  FaultInfo fault;
  try {
    if (!run_guarded(args->fn, &fault))
      report_failure(number, fault.description + "\n" + fault.call_stack);
  } catch (const std::exception& e) {
    report_failure(number, std::string("Unhandled exception: ") + e.what());
  } catch (...) {
    report_failure(number, "Unhandled exception");
  }
  args->fn = nullptr;  // the procedure's captures die on their own thread
  // Unregistering comes after the procedure's captures are gone, so a join_thread that returns
  // sees a finished thread.
  unregister_thread(*args->record);
  t_current.record.reset();
  return nullptr;
}

std::shared_ptr<ThreadRecord> find(int n) {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  auto it = r.threads.find(n);
  return it == r.threads.end() ? nullptr : it->second;
}

std::recursive_mutex& thread_lock() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}

}  // namespace

int start_thread(std::function<void()> fn, size_t stack_size, std::string name) {
  auto args = std::make_unique<StartArgs>();
  args->fn = std::move(fn);
  args->record = register_thread(std::move(name));
  const int number = args->record->number;

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Requests below kMinThreadStack, including the default 0, are raised to it.
  pthread_attr_setstacksize(&attr, std::max(stack_size, kMinThreadStack));
  // The thread is detached, so nobody calls pthread_join; join_thread waits on the registry
  // instead.
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t tid;
  // Ownership passes to the new thread; on failure it is taken back below and the record is
  // unregistered, so the number does not stay live.
  StartArgs* raw = args.release();
  const int rc = pthread_create(&tid, &attr, thread_main, raw);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::unique_ptr<StartArgs> back(raw);
    unregister_thread(*back->record);
    return 0;
  }
  return number;
}

int adopt_current_thread(std::string name) {
  if (t_current.record && t_current.record->number != 0) return t_current.record->number;
  auto rec = register_thread(std::move(name));
  // A number-0 record made earlier by detail::slot hands over its instances, so data created
  // before adoption survives.
  if (t_current.record) {  // keep per-thread data made before adoption
    rec->slots = std::move(t_current.record->slots);
  }
  t_current.record = rec;
  return rec->number;
}

void release_current_thread() {
  // Number-0 records are not in the registry, so there is nothing to release.
  if (!t_current.record || t_current.record->number == 0) return;
  unregister_thread(*t_current.record);
  t_current.record.reset();
}

int current_thread() { return t_current.record ? t_current.record->number : 0; }

bool thread_alive(int n) { return find(n) != nullptr; }

bool join_thread(int n, int timeout_ms) {
  Registry& r = registry();
  std::unique_lock lock(r.m);
  auto gone = [&] { return r.threads.find(n) == r.threads.end(); };
  if (timeout_ms < 0) {
    r.ended.wait(lock, gone);
    return true;
  }
  // wait_for returns the predicate's last value, so the result is false if the thread is still
  // registered at the deadline.
  return r.ended.wait_for(lock, std::chrono::milliseconds(timeout_ms), gone);
}

std::vector<int> live_threads() {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  std::vector<int> out;
  for (const auto& [n, rec] : r.threads) out.push_back(n);
  return out;
}

bool post_event(int thread, const Event& e) {
  auto rec = find(thread);
  if (!rec) return false;
  {
    std::lock_guard lock(rec->m);
    rec->events.push_back(e);
  }
  // The notification comes after unlocking, so the woken thread does not block again on m.
  rec->cv.notify_one();
  return true;
}

bool wait_event(Event* e, int timeout_ms) {
  ThreadRecord* rec = t_current.record.get();
  // Nothing can post to a number-0 record, because find only sees registered threads, so waiting
  // there would never end.
  if (!rec || rec->number == 0) return false;
  std::unique_lock lock(rec->m);
  auto ready = [&] { return !rec->events.empty(); };
  if (timeout_ms < 0) rec->cv.wait(lock, ready);
  else if (!rec->cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready)) return false;
  *e = rec->events.front();
  rec->events.pop_front();
  return true;
}

// With a zero timeout, the queue is checked once and the call returns at once.
bool poll_event(Event* e) { return wait_event(e, 0); }

size_t pending_events() {
  ThreadRecord* rec = t_current.record.get();
  if (!rec) return 0;
  std::lock_guard lock(rec->m);
  return rec->events.size();
}

void set_thread_failure_handler(ThreadFailureHandler handler) {
  Registry& r = registry();
  std::lock_guard lock(r.failure_m);
  r.on_failure = std::move(handler);
}

namespace detail {

size_t register_slot(SlotType type) {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  r.slot_types.push_back(type);
  // The index is the slot's position in the deque, which stays stable because entries are only
  // appended.
  return r.slot_types.size() - 1;
}

void* slot(size_t index) {
  if (!t_current.record) t_current.record = std::make_shared<ThreadRecord>();  // number 0
  ThreadRecord& rec = *t_current.record;
  // This fast path skips the registry lock when an instance already exists.
  if (index < rec.slots.size() && rec.slots[index]) return rec.slots[index];
  SlotType type;
  {
    Registry& r = registry();
    std::lock_guard lock(r.m);
    // The index must come from register_slot; the type is copied under the lock because another
    // thread may be appending.
    type = r.slot_types[index];
  }
  if (rec.slots.size() <= index) rec.slots.resize(index + 1, nullptr);
  rec.slots[index] = type.create(type.init);
  return rec.slots[index];
}

}  // namespace detail
}  // namespace vel

extern "C" {
int32_t Vel$START(VelProcedure procedure, uint32_t stack_size) {
  if (!procedure) return 0;
  // A null procedure gives 0, the same result as a thread the OS refuses.
  return vel::start_thread([procedure] { procedure(); }, stack_size);
}
int32_t Vel$THREAD() { return vel::current_thread(); }
void Vel$LOCKTHREAD() { vel::thread_lock().lock(); }
void Vel$UNLOCKTHREAD() { vel::thread_lock().unlock(); }
void Vel$YIELD() { sched_yield(); }
void Vel$DELAY(int32_t milliseconds) {
  // Zero or negative delays return at once.
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
}
