/*
 * Sends every driver operation for a table instance down one checked path. run_op finds the
 * TableInstance behind a control block and applies the state rules from drv_op_requires and
 * check_state. It then calls the driver entry, restores the string-stack depth, and turns the
 * result into an error number and a value. Last, update_state folds the outcome into the instance
 * state. The extern "C" functions give drivers the same state rules and the active flag, looked up
 * by control block.
 */
#include "runtime/files/statement_call.h"

#include "drivers/common/drv_services.h"
#include "runtime/core/stack.h"
#include "runtime/files/table_instance.h"

namespace vel::files {
namespace {

// The ops listed here need no state at all. Apart from 25 and 48, which need the closed state,
// every other op requires kDrvStateOpen.
bool allowed_closed(int op) {
  switch (op) {
    case 3: case 5: case 6: case 7: case 9: case 10: case 23: case 26: case 37: case 38:
    case 60: case 71: case 72: case 73: case 74: case 82: case 84: case 85: case 86:
    case 88: case 91: case 103: case 104: case 107: case 109: case 110: case 111: case 112:
      return true;
    default:
      return false;
  }
}

// On success a read sets kDrvStateCurrent, the same as a write does. Only a failed read clears
// that bit again.
bool reads_record(int op) {
  switch (op) {
    case 15: case 16: case 17: case 24: case 31: case 49: case 66: case 67:
      return true;
    default:
      return false;
  }
}

bool writes_record(int op) {
  switch (op) {
    case 1: case 4: case 30: case 51: case 54: case 55: case 59:
      return true;
    default:
      return false;
  }
}

// For these ops run_op calls refresh_names() on the instance before the driver runs.
bool uses_names(int op) { return op == 25 || op == 48 || op == 10 || op == 37; }

// A driver that popped or pushed more or less than its operation says would unbalance
// the caller's stack: the depth is set right (missing strings are null strings).
void keep_balance(size_t expected) {
  while (stack_depth() > expected) Vel$PopTemp(nullptr);
  while (stack_depth() < expected) push_null();
}

// Leaves without calling the driver, balancing the string stack first so the caller finds the
// depth it expects. If code is 0 (possible when the driver lookup fails with no error set),
// nothing is recorded and 0 is returned.
int refuse(TableInstance* in, int op, int code) {
  balance_strings(op);
  if (code) {
    if (error_code() != code) set_error(code);
    if (in) set_error_file(in->name());
  }
  return code;
}

}  // namespace

// Pops one temp for each string argument and pushes one null for a string result. For example, an
// op with 2 string arguments and a string result changes the depth by -1.
void balance_strings(int op) {
  for (int i = drv::string_args(op); i > 0; --i) Vel$PopTemp(nullptr);
  if (drv::has_string_result(op)) push_null();
}

// An op needing open on a closed instance returns kFileNotOpen. An op needing closed on an open
// instance returns kFileAlreadyOpen.
int check_state(const TableInstance& in, int op) {
  const int32_t need = drv_op_requires(op);
  if ((need & kDrvStateOpen) && !(in.state & kDrvStateOpen)) return kFileNotOpen;
  if ((need & kDrvStateClosed) && (in.state & kDrvStateOpen)) return kFileAlreadyOpen;
  return 0;
}

void update_state(TableInstance& in, int op, int result) {
  if (op == 25 || op == 48) {
    if (result == 0) in.state = kDrvStateOpen;
    return;
  }
  if (op == 7) {
    if (result == 0) in.state = kDrvStateClosed;
    return;
  }
  if (reads_record(op) || writes_record(op)) {
    if (result == 0) in.state |= kDrvStateCurrent;
    else if (reads_record(op)) in.state &= ~kDrvStateCurrent;
    return;
  }
  if (op == 11 && result == 0) in.state &= ~kDrvStateCurrent;
}

// The string depth is captured only when the op moves strings. After the call it is forced back to
// depth - nargs + 1 for a string result; for example, depth 10 with 2 arguments and a result ends
// at 9.
int run_op(Drv_FCB* fcb, int op, Drv_ARG& arg, intptr_t* value) {
  TableInstance* in = TableInstance::of(fcb);
  if (!in) return refuse(nullptr, op, kInvalidParameter);
  const LoadedDriver* d = in->driver();
  if (!d) return refuse(in, op, error_code());
  if (const int rc = check_state(*in, op)) return refuse(in, op, rc);
  if (uses_names(op)) in->refresh_names();
  reset_errors();
  const int nargs = drv::string_args(op);
  const bool with_result = drv::has_string_result(op);
  const size_t depth = (nargs || with_result) ? stack_depth() : 0;
  const intptr_t r = d->entry(op, fcb, &arg);
  if (nargs || with_result) keep_balance(depth - nargs + (with_result ? 1 : 0));
  fcb->flags &= ~kFcbReinit;  // the driver has seen the change
  int rc;
  // There are two conventions. error_result drivers return the error number and put the value in
  // arg.value; other drivers return the value and report errors through the thread's error state.
  if (d->error_result) {
    rc = static_cast<int>(r);
    if (value) *value = arg.value;
    if (rc && error_code() != rc) set_error(rc);
  } else {
    rc = error_code();
    if (value) *value = r;
  }
  if (rc) set_error_file(in->name());
  update_state(*in, op, rc);
  // Only successful operations are passed to note_sequence.
  if (rc == 0) note_sequence(in->seq, *fcb, op, arg);
  return rc;
}

}  // namespace vel::files

extern "C" {

void Vel$activate_drv(Drv_FCB* file, int32_t) {
  if (auto* in = vel::files::TableInstance::of(file)) in->active = true;
}

void Vel$deactivate_drv(Drv_FCB* file) {
  if (auto* in = vel::files::TableInstance::of(file)) in->active = false;
}

int32_t drv_op_requires(int op) {
  if (op == 25 || op == 48) return kDrvStateClosed;
  return vel::files::allowed_closed(op) ? 0 : kDrvStateOpen;
}

int32_t drv_check_state(Drv_FCB* file, int op) {
  auto* in = vel::files::TableInstance::of(file);
  // A control block with no instance gives kInvalidParameter, not a state error.
  return in ? vel::files::check_state(*in, op) : vel::kInvalidParameter;
}

void drv_update_state(Drv_FCB* file, int op, int32_t result) {
  if (auto* in = vel::files::TableInstance::of(file)) vel::files::update_state(*in, op, result);
}

}  // extern "C"
