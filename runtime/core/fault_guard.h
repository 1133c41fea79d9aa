// Running code so that a processor fault in it becomes an error, not the end of the
// process.
//
// run_guarded() calls a function with SIGSEGV, SIGBUS, SIGFPE and SIGILL caught on an
// alternate signal stack of the calling thread. When one of them is raised inside
// the function, control jumps back out of it (siglongjmp) and run_guarded() returns
// false with a description of the fault and the call stack at the fault.
//
// What a faulted call may leave behind: the function is abandoned mid-way, so no
// destructors of its frames run; locks it held stay held, memory it allocated leaks,
// and data it was changing may be half changed. Callers guard only code that works on
// state it can afford to discard or re-initialise (a driver's per-file state, a
// procedure's thread), and never hold a lock of their own across the guarded call.
// Faults outside any guard keep their default effect.
#pragma once
#include <functional>
#include <string>

namespace vel {

struct FaultInfo {
  int signal = 0;
  std::string description;  // "Segmentation fault at address 0x..." and the like
  std::string call_stack;   // one frame per line
};

// Runs fn under the guard. Guards nest: a fault is caught by the innermost one.
// Returns true when fn returned normally.
bool run_guarded(const std::function<void()>& fn, FaultInfo* fault);

// The same without std::function, for hot paths: calls fn(arg).
bool run_guarded(void (*fn)(void*), void* arg, FaultInfo* fault);

}  // namespace vel
