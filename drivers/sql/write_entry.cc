/*
 * Routes the write-path, definition, transaction and saved-state operation codes to their
 * routines. is_write_op tells which codes those are. before_operation sends rows still waiting for
 * array insert before an operation runs. run_write_op chooses the routine for a code in two
 * passes: codes that need no open table come first, then every other code requires an open file.
 */
#include "drivers/sql/write_entry.h"

#include "drivers/sql/auto_increment.h"
#include "drivers/sql/definition.h"
#include "drivers/sql/entry.h"
#include "drivers/sql/handles.h"
#include "drivers/sql/insert_ops.h"
#include "drivers/sql/saved_states.h"
#include "drivers/sql/sql_file.h"
#include "drivers/sql/transactions.h"
#include "drivers/sql/write_ops.h"
#include "runtime/core/error.h"

namespace vel::sql {

using namespace vel::drv;

// Each code listed here has a case in one of run_write_op's two switches; any other code gives
// false.
bool is_write_op(int op) {
  switch (op) {
    case kAdd: case kAppend: case kBuildAll: case kBuildDynamic: case kBuildKey: case kCommit:
    case kCreate: case kDelete: case kDuplicate: case kEmpty: case kLogout: case kPut:
    case kRemove: case kRollback: case vel::drv::kDuplicateKey: case kPropertyAction: case kSaveState:
    case kRestoreState: case kFreeState: case kRegisterHandle:
      return true;
    default:
      return false;
  }
}

int before_operation(SqlFile& f, int op) {
  // Returns 0 without sending anything when no rows are waiting or when this operation leaves them
  // waiting.
  if (!has_pending(f) || keeps_pending(op)) return 0;
  const int rc = flush_pending(f);
  // A CLOSE whose flush failed still closes the file, and the flush error is returned.
  if (rc != 0 && op == kClose) f.close();
  return rc;
}

intptr_t run_write_op(SqlFile& f, DrvCall& call) {
  Drv_ARG* arg = call.arg;
  const int op = call.op;
  // Definitions and the handle list work on closed files too; the rest need the table.
  switch (op) {
    case kCreate: return op_create(f);
    case kRemove: return op_remove(f);
    case kBuildAll: case kBuildKey: case kBuildDynamic: return op_build(f, op, arg, call.str[0]);
    case kRegisterHandle: return op_register_handle(f.fcb(), arg);
    case kFreeState: return op_free_state(f, arg);
    case kPropertyAction:
      // Only the auto-increment property does anything here; any other property number returns 0
      // and changes nothing.
      return arg->number == kPropAutoIncrement ? mark_auto_field(f, 0) : 0;
    case kCommit: return op_end_transaction(f, true);
    case kRollback: return op_end_transaction(f, false);
    default: break;
  }
  // Every code from here on needs the table open; a closed file gets kFileNotOpen before any
  // statement runs.
  if (!f.is_open()) return kFileNotOpen;
  switch (op) {
    case kAdd: case kAppend: return op_add(f);
    case kPut: return op_put(f);
    case kDelete: return op_delete(f);
    case kEmpty: return op_empty(f);
    case kDuplicate: case vel::drv::kDuplicateKey: return op_duplicate(f, op, arg);
    case kLogout: return op_logout(f);
    case kSaveState: return op_save_state(f, arg);
    case kRestoreState: return op_restore_state(f, arg);
    // A code that reaches this point but has no case in either switch gets kNotSupported.
    default: return kNotSupported;
  }
}

}  // namespace vel::sql
