// The dispatcher skeleton every driver's entry function runs on.
//
// A driver describes itself once with a DrvDriver (its registration record and a few
// routines) and writes its entry as one line:
//
//   extern "C" intptr_t VELMORA(int op, Drv_FCB* file, void* arg) {
//     return vel::drv::dispatch(kVelmora, op, file, arg);
//   }
//
// For each call the dispatcher
//   1. answers 74 (view entry) at once, allocating nothing;
//   2. reads the file's state slot under one process-wide lock (not taken for a
//      control block marked kFcbPrivate); when the state asks for deferred cleanup
//      (DrvFileBase::pending) and the operation is not 104, runs 104 first through
//      the entry, with the caller's error state kept (Vel$pusherrcodes /
//      Vel$poperrcodes);
//   3. pops the operation's string arguments (string_args());
//   4. activates a file without state (unless the operation is 7 CLOSE or 104,
//      which then succeed at once): allocates the zeroed state (state_size bytes of
//      the registration record), one zeroed key extension record per key and one
//      memo extension record per memo or blob, copies name, owner and driver string,
//      calls the driver's `activate` routine and, except for 107, Vel$activate_drv.
//      A failure releases what was built and fails the operation with its code.
//      On OPEN and SHARE, and when the block is marked kFcbReinit, the copies are
//      made again;
//   5. runs the driver's `run` routine under the fault guard: a processor fault
//      (SIGSEGV, SIGBUS, SIGFPE, SIGILL) becomes error 90 with the fault's
//      description and call stack as the file error text, an operation with a string
//      result pushes the null string, and the entry returns normally; a C++
//      exception becomes error 90 with its text the same way;
//   6. after 104, calls the driver's `release` routine, frees the state and calls
//      Vel$deactivate_drv.
//
// What a faulted operation may leave behind: the routine was abandoned mid-way, so no
// destructors of its frames ran, locks it took stay taken, memory it allocated is
// lost and the file's state (and the stored data it was changing) may be half
// changed. The state is kept (DrvFileBase::faulted is set) so that the program can go
// on; a program that gets 90 from a driver should close the file and open it again.
// Drivers take no lock of their own across code that can fault where they can avoid
// it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "drivers/common/drv.h"

namespace vel::drv {

// The first member of every driver's per-file state (state_size covers it). The
// dispatcher fills it; the driver reads it and may set `pending`.
struct DrvFileBase {
  char* name;            // NUL-terminated copies, trailing blanks removed
  char* owner;
  char* driver_string;
  void* key_ext;         // key_count records of key_ext_size bytes, zeroed
  void* memo_ext;        // memo_count records of memo_ext_size bytes, zeroed
  uint16_t key_count;
  uint16_t memo_count;
  uint32_t pending;      // non-zero: run 104 before the next operation
  uint32_t faulted;      // the number of operations that faulted on this state
  uint32_t reserved;
};

// One call as a routine sees it.
struct DrvCall {
  int op;
  Drv_FCB* file;
  DrvFileBase* state;    // the driver's state (cast to the driver's own type)
  Drv_ARG* arg;          // never null: a zeroed block when the caller gave none
  // The popped string arguments: str[0] the first popped (the top of the stack:
  // the value of a property write), str[1] the second (its name). NUL terminated;
  // they live in the thread's pop temporaries (stack.h), so they stay valid during
  // the call unless the routine itself pops eight more strings with Vel$PopTemp.
  std::string_view str[2];
  bool str_null[2];      // the argument was the null string
};

struct DrvDriver {
  const DrvReg* reg;
  // Runs one operation; returns the result in the driver's convention (an error
  // number, or the value with errors through Vel$seterror). An operation with a
  // string result pushes exactly one string.
  intptr_t (*run)(DrvCall& call);
  // Optional: fills a freshly zeroed state (parse the driver string, set up the
  // extension records). Returns 0 or an error number.
  int (*activate)(Drv_FCB* file, DrvFileBase* state);
  // Optional: frees what the driver hung on the state, before the dispatcher frees it.
  void (*release)(Drv_FCB* file, DrvFileBase* state);
  // The driver's view entry, or null (views go to the generic engine).
  DrvViewEntry view_entry;
};

intptr_t dispatch(const DrvDriver& driver, int op, Drv_FCB* file, void* argument);

// Reports an error in the driver's convention: returns `code` for an error-result
// driver; sets it with Vel$seterror and returns `value` for a value-result driver.
intptr_t fail(const DrvDriver& driver, int code, intptr_t value = 0);

// The driver's state of a file (null when not activated), read under the lock.
DrvFileBase* file_state(Drv_FCB* file);

}  // namespace vel::drv
