/*
 * Runs each driver call through one dispatcher: it reads the file's state slot, runs a pending
 * deferred cleanup first, pops the operation's string arguments, activates a file that has no
 * state, and then runs the driver's routine under the fault guard. Activation allocates a zeroed
 * state with one extension record per key and per memo, copies the names, and calls the driver's
 * own activate routine. Faults and exceptions both pass through report_failure, so the caller sees
 * a normal return with error kDriverError set. A kCleanup call releases the state after its
 * routine has run, and the state slot is shared across threads under one lock unless the control
 * block is marked kFcbPrivate.
 */
#include "drivers/common/drv_dispatch.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>

#include "drivers/common/drv_helpers.h"
#include "drivers/common/drv_services.h"
#include "runtime/core/error.h"
#include "runtime/core/fault_guard.h"
#include "runtime/core/stack.h"

// The runtime's activation bookkeeping lives in libvelfiles.so, a layer above this
// library. The references are weak so that a driver can also run without the runtime
// (its own unit tests); inside a program they resolve to the runtime's functions.
#pragma weak Vel$activate_drv
#pragma weak Vel$deactivate_drv

namespace vel::drv {
namespace {

// The one process-wide lock of the state slots. Never held across a driver routine.
std::mutex& slot_lock() {
  static std::mutex* m = new std::mutex;  // never destroyed: drivers outlive statics
  return *m;
}

DrvFileBase* read_slot(Drv_FCB* file) {
  // A block marked kFcbPrivate skips the lock, and only the read of the slot pointer is guarded,
  // not the state it points to.
  if (file->flags & kFcbPrivate) return static_cast<DrvFileBase*>(file->state);
  std::lock_guard lock(slot_lock());
  return static_cast<DrvFileBase*>(file->state);
}

void write_slot(Drv_FCB* file, DrvFileBase* state) {
  if (file->flags & kFcbPrivate) {
    file->state = state;
    return;
  }
  std::lock_guard lock(slot_lock());
  file->state = state;
}

// The registration flag picks the driver's convention: errors are returned as results, or they are
// set through Vel$seterror.
bool error_result(const DrvDriver& d) { return (d.reg->flags & kDrvFlagErrorResult) != 0; }

// The old copies are freed before they are replaced, so copying again on OPEN, SHARE or reinit
// does not leak; on first use the pointers come zeroed from calloc. If a copy runs out of memory,
// its pointer is left null.
void copy_names(Drv_FCB* file, DrvFileBase* st) {
  std::free(st->name);
  std::free(st->owner);
  std::free(st->driver_string);
  st->name = drv_MakeCSTRING(file->name, file->name_length);
  st->owner = drv_MakeCSTRING(file->owner, file->owner_length);
  st->driver_string = drv_MakeCSTRING(file->driver_string, file->driver_string_length);
}

void free_base(DrvFileBase* st) {
  if (!st) return;
  std::free(st->name);
  std::free(st->owner);
  std::free(st->driver_string);
  std::free(st->key_ext);
  std::free(st->memo_ext);
  std::free(st);
}

void* zeroed(size_t count, size_t size) {
  // When no records are needed, this returns null, so activate treats null as a failure only where
  // a nonzero size was asked for.
  if (count == 0 || size == 0) return nullptr;
  return std::calloc(count, size);
}

// Allocates and fills a new state. Returns 0 or an error number; on failure nothing
// stays allocated.
int activate(const DrvDriver& d, Drv_FCB* file, DrvFileBase** out) {
  const DrvReg& reg = *d.reg;
  // State_size is raised to at least DrvFileBase, so the base fields fit even when the
  // registration gives 0.
  const size_t size = reg.state_size < sizeof(DrvFileBase) ? sizeof(DrvFileBase) : reg.state_size;
  auto* st = static_cast<DrvFileBase*>(std::calloc(1, size));
  if (!st) return kNoMemory;
  st->key_count = file->key_count;
  st->memo_count = file->memo_count;
  st->key_ext = zeroed(file->key_count, reg.key_ext_size);
  st->memo_ext = zeroed(file->memo_count, reg.memo_ext_size);
  copy_names(file, st);
  // With key_count 3 and key_ext_size 0, key_ext is null and that is not a failure; with
  // key_ext_size 8, a null key_ext is.
  const bool short_of_memory =
      (file->key_count && reg.key_ext_size && !st->key_ext) ||
      (file->memo_count && reg.memo_ext_size && !st->memo_ext) || !st->name || !st->owner ||
      !st->driver_string;
  int rc = short_of_memory ? kNoMemory : 0;
  // The driver's activate routine runs only on a complete base, and a nonzero code from it frees
  // everything, as a memory shortage does.
  if (rc == 0 && d.activate) rc = d.activate(file, st);
  if (rc != 0) {
    free_base(st);
    return rc;
  }
  *out = st;
  return 0;
}

void release(const DrvDriver& d, Drv_FCB* file, DrvFileBase* st) {
  // The driver releases first while the state is still whole, and the slot is cleared before the
  // free, so a later read_slot finds null. The weak Vel$deactivate_drv is called only when it
  // resolved.
  if (d.release) d.release(file, st);
  write_slot(file, nullptr);
  free_base(st);
  if (Vel$deactivate_drv) Vel$deactivate_drv(file);
}

// Run_guarded passes only a void pointer, so the driver, the call and the outcome travel together
// in this struct.
struct Guarded {
  const DrvDriver* driver;
  DrvCall* call;
  intptr_t result;
  bool threw;
  std::string what;
};

void run_routine(void* p) {
  auto* g = static_cast<Guarded*>(p);
  // No exception crosses the fault guard; when one is thrown, result keeps its initial 0.
  try {
    g->result = g->driver->run(*g->call);
  } catch (const std::exception& e) {
    g->threw = true;
    g->what = e.what();
  } catch (...) {
    g->threw = true;
    g->what = "unknown exception";
  }
}

// Error 90 for a fault or an exception: the text goes to the file error, a string
// result is balanced with the null string.
intptr_t report_failure(const DrvDriver& d, int op, const std::string& code_text,
                        const std::string& text) {
  Vel$seterror(kDriverError);
  Vel$setfileerror(code_text.c_str(), text.c_str());
  if (has_string_result(op)) Vel$PushNull();
  // For a value-result driver, kBof and kEof return 1 and every other operation returns 0; an
  // error-result driver gets kDriverError.
  if (error_result(d)) return kDriverError;
  return (op == kBof || op == kEof) ? 1 : 0;
}

intptr_t run_guarded_call(const DrvDriver& d, DrvCall& call) {
  Guarded g{&d, &call, 0, false, {}};
  FaultInfo fault;
  if (!run_guarded(run_routine, &g, &fault)) {
    // Faults are counted per state, and the state is kept for later calls.
    if (call.state) ++call.state->faulted;
    const std::string what =
        fault.description.empty() ? "General Protection Violation" : fault.description;
    // The description becomes the file error's code text, and the full text adds the call stack on
    // a new line.
    return report_failure(d, call.op, what, what + "\n" + fault.call_stack);
  }
  if (g.threw) return report_failure(d, call.op, "exception", g.what);
  return g.result;
}

void pop_strings(DrvCall& call) {
  const int n = string_args(call.op);
  for (int i = 0; i < n; ++i) {
    // Null-ness is read before the pop removes the top. Str[0] gets the first popped string.
    call.str_null[i] = top_is_null();
    uint32_t length = 0;
    const char* text = Vel$PopTemp(&length);
    call.str[i] = std::string_view(text, length);
  }
}

}  // namespace

intptr_t fail(const DrvDriver& driver, int code, intptr_t value) {
  if (error_result(driver)) return code;
  Vel$seterror(code);
  return value;
}

DrvFileBase* file_state(Drv_FCB* file) { return file ? read_slot(file) : nullptr; }

intptr_t dispatch(const DrvDriver& d, int op, Drv_FCB* file, void* argument) {
  // This is answered before anything else, so nothing is popped, activated or allocated.
  if (op == kViewEntry) return reinterpret_cast<intptr_t>(d.view_entry);
  Drv_ARG scratch{};
  // When the caller passes no argument, the zeroed scratch block stands in, so routines can always
  // dereference arg.
  DrvCall call{op, file, nullptr, argument ? static_cast<Drv_ARG*>(argument) : &scratch,
               {}, {false, false}};
  if (!file) {
    // Strings are still popped to keep the stack balanced, and a string result gets its null
    // string before the error.
    pop_strings(call);
    if (has_string_result(op)) Vel$PushNull();
    return fail(d, kInvalidParameter);
  }
  DrvFileBase* st = read_slot(file);
  if (st && st->pending && op != kCleanup) {
    // The nested cleanup frees the state, with the caller's error codes saved around it. The slot
    // is then re-read and is normally null, so this operation activates afresh below.
    Vel$pusherrcodes();
    Drv_ARG none{};
    dispatch(d, kCleanup, file, &none);
    Vel$poperrcodes();
    st = read_slot(file);
  }
  // The strings are popped only after the nested cleanup, and before any return that follows.
  pop_strings(call);
  if (!st) {
    // Close and cleanup with no state succeed without activating anything.
    if (op == kCleanup || op == kClose) {
      if (has_string_result(op)) Vel$PushNull();
      return 0;
    }
    const int rc = activate(d, file, &st);
    if (rc != 0) {
      if (has_string_result(op)) Vel$PushNull();
      return fail(d, rc);
    }
    write_slot(file, st);
    // Plain kActivate only builds the state, without announcing it or running the routine.
    if (op != kActivate && Vel$activate_drv) Vel$activate_drv(file, 0);
    if (op == kActivate) return 0;
  } else if (op == kActivate) {
    return 0;
  } else if (op == kOpen || op == kShare || (file->flags & kFcbReinit)) {
    // The control block's name, owner or driver string may differ now, so the copies are made
    // again.
    copy_names(file, st);
  }
  call.state = st;
  const intptr_t result = run_guarded_call(d, call);
  // Release follows kCleanup whatever the routine returned, even after a fault.
  if (op == kCleanup) release(d, file, st);
  return result;
}

}  // namespace vel::drv
