// How every file statement reaches the driver (internal to runtime/files).
//
// run_op() is the one road: find the instance behind the control block, load its
// driver on first need, check the runtime's state rules (37 not open, 52 already
// open), clear the thread's error, call the entry, turn either result convention
// into an error number (left in the error state, with the file named) and a value,
// and record the outcome in the instance's state. The caller has pushed the
// operation's string arguments; when the driver is not called they are dropped, and
// an operation with a string result gets the null string, so the stack stays
// balanced on every path.
#pragma once
#include <cstdint>

#include "drivers/common/drv.h"
#include "runtime/core/error.h"

namespace vel::files {

class TableInstance;

// Returns 0 or the error number; *value (when given) receives the operation's value.
int run_op(Drv_FCB* fcb, int op, Drv_ARG& arg, intptr_t* value = nullptr);

// The runtime's state rules for an instance (drv_services.h semantics).
int check_state(const TableInstance& in, int op);
void update_state(TableInstance& in, int op, int result);

// Drops the string arguments of `op` and balances a string result with the null
// string: what a statement does when it refuses before reaching the driver.
void balance_strings(int op);

// Clears the error state when anything is set (cheaper than an unconditional clear on
// the hot path).
inline void reset_errors() {
  if (error_code() != 0 || !file_error_text().empty() || !error_file().empty()) clear_error();
}

}  // namespace vel::files
