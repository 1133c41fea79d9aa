/*
 * Carries out LOGOUT, COMMIT and ROLLBACK for one SQL file and keeps the file's in_transaction
 * flag in step with the runtime's list of logout files. op_logout starts the transaction on the
 * file's connection. op_end_transaction ends it through the database and clears the flag whether
 * or not ending succeeds. set_logout_member adds or removes the file by hand, and note_write joins
 * a writing file to a transaction its own thread already runs.
 */
#include "drivers/sql/transactions.h"

#include <cstdlib>
#include <string>
#include <thread>

#include "drivers/common/drv_services.h"
#include "drivers/sql/sql_file.h"
#include "runtime/core/error.h"

// The runtime's services are resolved when the runtime loads the driver; weak, so that
// the driver also runs where they are missing (its unit tests).
#pragma weak Vel$getLogoutNumber
#pragma weak Vel$addLogoutFile
#pragma weak Vel$deleteLogoutFile

namespace vel::sql {
namespace {

// Without the runtime service the number is 0, which set_logout_member rejects and note_write
// takes as no running LOGOUT.
int32_t logout_number() { return Vel$getLogoutNumber ? Vel$getLogoutNumber() : 0; }

CallContext context(SqlFile& f) { return f.caller().ctx; }

}  // namespace

int op_logout(SqlFile& f) {
  if (!f.is_open() || !f.db()) return kFileNotOpen;
  if (!f.db()->has_transactions()) return 0;
  if (!f.db()->begin_transaction(f.connection(), context(f))) return f.failure();
  f.wr().in_transaction = true;
  return 0;
}

int op_end_transaction(SqlFile& f, bool commit) {
  WriteState& w = f.wr();
  if (!f.db()) {
    w.in_transaction = false;
    return 0;
  }
  const bool done = f.db()->end_transactions(commit, context(f));
  // The flag is cleared even when ending fails, so a failed COMMIT does not leave the file marked
  // as a member.
  w.in_transaction = false;
  return done ? 0 : f.failure();
}

int set_logout_member(SqlFile& f, std::string_view value) {
  if (!f.is_open()) return kFileNotOpen;
  WriteState& w = f.wr();
  // atol reads text that is not numeric as 0, which counts as adding the file.
  if (std::atol(std::string(value).c_str()) < 0) {
    if (Vel$deleteLogoutFile) Vel$deleteLogoutFile(f.fcb());
    w.in_transaction = false;
    return 0;
  }
  if (logout_number() == 0) return kInvalidParameter;
  if (int rc = op_logout(f); rc != 0) return rc;
  if (Vel$addLogoutFile) Vel$addLogoutFile(f.fcb());
  return 0;
}

void note_write(SqlFile& f) {
  WriteState& w = f.wr();
  if (w.in_transaction || !f.db() || logout_number() == 0) return;
  const Connection* c = f.connection();
  // The file joins only a transaction that its connection is in and that the calling thread
  // started.
  if (!f.db()->in_transaction(c) || c->txn_thread != std::this_thread::get_id()) return;
  if (Vel$addLogoutFile && Vel$addLogoutFile(f.fcb()) == 0) w.in_transaction = true;
}

}  // namespace vel::sql
