// The runtime's transactions: LOGOUT, COMMIT and ROLLBACK over several files.
//
// A transaction belongs to the runtime thread that started it; each has a number
// that is unique in the process (Vel$getLogoutNumber). LOGOUT sends operation 22
// to every named file in turn, with the transaction's number and the wait; when one
// refuses, the files already started are rolled back (40) and LOGOUT fails with that
// file's error. COMMIT sends 8 and ROLLBACK 40 to every member file (all of them, also
// after a failure, reporting the first error) and end the transaction. A driver adds
// or removes a file on its own (property 29441) with Vel$addLogoutFile and
// Vel$deleteLogoutFile. A table instance that goes away leaves its transaction.
#pragma once
#include <cstdint>

#include "drivers/common/drv.h"

namespace vel::files {

class TableInstance;

// 0 or the error number (56 a transaction already runs on this thread, 37 a file
// not open, 78 no files, or the refusing file's error).
int logout_begin(int32_t seconds, Drv_FCB* const* files, int count);
// 0 or the first error; 91 ("No Logout Active") when no transaction runs.
int logout_commit();
int logout_rollback();
void leave_logout(TableInstance& in);

}  // namespace vel::files
