// The runtime services a driver calls: exported by libvelfiles.so (runtime/files).
//
// A driver includes this header and links only veldrv and velcore; these symbols are
// resolved when the runtime loads the driver into a program (the runtime makes its
// own library visible to the drivers it loads). A driver's own unit tests that call
// them link velfiles too.
//
// Everything here runs on the calling thread and acts on the thread's error state.
#pragma once
#include <cstdint>

#include "drivers/common/drv.h"

extern "C" {

// --- activation ------------------------------------------------------------------------

// Announces that the driver now holds state for the file (after a successful
// activation or OPEN; `mode` is the access mode, 0 when not opening). The runtime then
// sends operation 104 (release) before the table instance goes away.
void Vel$activate_drv(Drv_FCB* file, int32_t mode);
// The driver has released the file's state (after 104). Harmless when not active.
void Vel$deactivate_drv(Drv_FCB* file);

// --- the runtime's bookkeeping of what a file's state allows -----------------------------

// State bits a control block can be in (drv_op_requires's answer is a set of them).
enum : int32_t {
  kDrvStateOpen = 0x01,      // opened (OPEN, SHARE) and not closed since
  kDrvStateClosed = 0x02,    // not open: CREATE, REMOVE and OPEN need it
  kDrvStateCurrent = 0x04,   // a current record exists (read or written last)
};
// What an operation needs: a set of kDrvState* bits, all of which must hold (0: any
// state).
int32_t drv_op_requires(int op);
// 0 when the file's state allows the operation, else the error number the operation
// must fail with (37 not open, 52 already open). Sets nothing.
int32_t drv_check_state(Drv_FCB* file, int op);
// Records the outcome of an operation that ran (result: 0 or its error number).
void drv_update_state(Drv_FCB* file, int op, int32_t result);
// The same for any control block: kind 0 a file (Drv_FCB*), 1 a view (Vel_VCBBLK*).
int32_t drv_check_any_state(int kind, void* block, int op);
void drv_update_any_state(int kind, void* block, int op, int32_t result);

// --- transactions (LOGOUT) --------------------------------------------------------------

// The number of the calling thread's running transaction, 0 when none runs.
int32_t Vel$getLogoutNumber(void);
// Adds the file to, or removes it from, the running transaction. 0, or 37 when the
// file is not open, or 78 when no transaction runs.
int32_t Vel$addLogoutFile(Drv_FCB* file);
int32_t Vel$deleteLogoutFile(Drv_FCB* file);

// --- record buffer -------------------------------------------------------------------------

// CLEAR of the record buffer by its declaration: how 0 numbers 0 and text blank
// (CSTRING and PSTRING empty), 1 every field its highest value, -1 its lowest.
// Memo buffers are blanked (binary memos zeroed); NULL indicators are cleared.
void Vel$CLEAR(Drv_FCB* file, int32_t how);

// --- the generic view engine --------------------------------------------------------------

// Serves a view through the file statements of its member files; the shape of a
// view entry. A driver's view entry hands a view it cannot take to it with the same
// three arguments. Returns 0 or an error number, values in Drv_ARG::value. Besides
// the view entry operations it serves RECORDS (32, the count in value) and saved
// states (98 gives a handle in value; 99 and 102 take it there). A view entry that
// returns 80 for 32, 98, 99 or 102 gets them done by the runtime instead.
intptr_t VIEWDRIVER2(int operation, Vel_VCBBLK* view, void* argument);

}  // extern "C"
