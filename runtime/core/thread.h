// Runtime threads.
//
// Every procedure runs on a runtime thread: an OS thread with a runtime thread number.
// Thread 1 runs the program's main code; START makes a new OS thread with the next
// number (numbers are never reused within a process, so a POST to a thread that has
// ended cannot reach a newer one). Each runtime thread has
//   - its own instances of data declared per thread (ThreadData<T>),
//   - an event queue that the window layer reads in its accept loop,
// and its own error state and string stack (error.h, stack.h).
//
// A procedure that throws, or faults (SIGSEGV and kin), ends its own thread with a
// reported error; the program goes on. The report goes to the handler set with
// set_thread_failure_handler (the window layer shows a message), else to stderr.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vel {

// Minimum stack of a runtime thread, whatever the request.
constexpr size_t kMinThreadStack = 1 << 20;

// Starts fn on a new runtime thread and returns its number (0 when the OS refuses a
// thread). The thread ends when fn returns.
int start_thread(std::function<void()> fn, size_t stack_size = 0, std::string name = {});

// Makes the calling OS thread a runtime thread and returns its number (its existing
// number when it already is one). The program's start-up uses it for thread 1.
int adopt_current_thread(std::string name = {});
// Ends the adoption made by adopt_current_thread (per-thread data is destroyed).
void release_current_thread();

// The current runtime thread's number; 0 on an OS thread that is not a runtime thread.
int current_thread();
// True while runtime thread n exists.
bool thread_alive(int n);
// Waits until runtime thread n has ended (true), or the timeout in milliseconds has
// passed (false; a negative timeout waits without limit).
bool join_thread(int n, int timeout_ms = -1);
// Numbers of the runtime threads alive now.
std::vector<int> live_threads();

// --- events -----------------------------------------------------------------------------

struct Event {
  int code = 0;       // EVENT(): the event number
  int control = 0;    // FIELD(): the control (field number) it concerns, 0 for the window
  int64_t a = 0;      // event-specific: key code, mouse x, new value, ...
  int64_t b = 0;      // event-specific: mouse y, ...
  uint64_t window = 0;  // which window of the thread it is for (0: the innermost)
};

// Puts an event on runtime thread n's queue. False when the thread does not exist.
bool post_event(int thread, const Event& e);
// Takes the next event of the current thread, waiting up to timeout_ms (negative:
// without limit). False on time-out, or when the thread is not a runtime thread.
bool wait_event(Event* e, int timeout_ms = -1);
// Takes the next event without waiting.
bool poll_event(Event* e);
size_t pending_events();

// --- failures ---------------------------------------------------------------------------

using ThreadFailureHandler = std::function<void(int thread, const std::string& message)>;
void set_thread_failure_handler(ThreadFailureHandler handler);

// --- per-thread data -------------------------------------------------------------------

namespace detail {
struct SlotType {
  void* (*create)(const void* init);
  void (*destroy)(void*);
  const void* init;
};
size_t register_slot(SlotType type);
void* slot(size_t index);  // the current thread's instance, created on first use
}  // namespace detail

// Data declared per thread: each runtime thread sees its own instance, made as a copy
// of the initial value on the thread's first access and destroyed when the thread
// ends. Also usable from non-runtime threads (each gets an instance of its own).
template <class T>
class ThreadData {
 public:
  explicit ThreadData(T initial = T{}) : initial_(std::move(initial)) {
    index_ = detail::register_slot({
        [](const void* init) -> void* { return new T(*static_cast<const T*>(init)); },
        [](void* p) { delete static_cast<T*>(p); },
        &initial_,
    });
  }
  ThreadData(const ThreadData&) = delete;
  ThreadData& operator=(const ThreadData&) = delete;

  T& get() { return *static_cast<T*>(detail::slot(index_)); }
  T* operator->() { return &get(); }
  T& operator*() { return get(); }

 private:
  T initial_;
  size_t index_;
};

}  // namespace vel

extern "C" {
typedef void (*VelProcedure)(void);
// START(procedure, stack size): the new runtime thread's number, 0 on failure.
int32_t Vel$START(VelProcedure procedure, uint32_t stack_size);
int32_t Vel$THREAD();
// The runtime's thread lock (process-wide, recursive).
void Vel$LOCKTHREAD();
void Vel$UNLOCKTHREAD();
// Gives the processor to other threads.
void Vel$YIELD();
// Sleeps for the given milliseconds.
void Vel$DELAY(int32_t milliseconds);
}
