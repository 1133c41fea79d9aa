/*
 * Keeps one transaction per runtime thread in thread-local state: a number that is unique in the
 * process (0 while none runs) and the list of member table instances. logout_begin takes a fresh
 * number, sends operation 22 to each named file and records each one that accepts; on the first
 * refusal it rolls back the members already started and returns the refusing file's error. finish
 * serves both COMMIT (8) and ROLLBACK (40): it ends the transaction before sending the operation
 * to every member, then restores the first error it met. Drivers change membership through the
 * exported add and delete calls, and leave_logout drops an instance that goes away.
 */
#include "runtime/files/logout.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "drivers/common/drv_services.h"
#include "runtime/core/error.h"
#include "runtime/files/statement_call.h"
#include "runtime/files/table_instance.h"

namespace vel::files {
namespace {

constexpr int kNoLogoutActive = 91;

struct Transaction {
  int32_t number = 0;
  std::vector<TableInstance*> files;
};

// thread_local gives each thread its own transaction, so a LOGOUT on one thread never sees or ends
// another thread's.
Transaction& current() {
  thread_local Transaction t;
  return t;
}

// Shared by all threads; the pre-increment in logout_begin makes the first transaction number 1,
// so 0 can mean none.
std::atomic<int32_t> g_next_number{0};

int no_transaction() {
  set_error(kNoLogoutActive, "No Logout Active");
  return kNoLogoutActive;
}

// Sends `op` to every member and ends the transaction; the first error is reported.
int finish(int op) {
  Transaction& t = current();
  if (t.number == 0) return no_transaction();
  // The list is taken and the number cleared before any driver is called, so leave_logout or
  // Vel$deleteLogoutFile, if reached during the loop, edit the emptied list and not the one being
  // walked.
  std::vector<TableInstance*> files;
  files.swap(t.files);
  t.number = 0;
  int first = 0;
  // Copies are needed because each later run_op rewrites the thread's error state; without them a
  // later success or error would replace the first failure.
  std::string first_text, first_file_code, first_file_text, first_file;
  for (TableInstance* in : files) {
    in->logout = 0;
    Drv_ARG arg{};
    const int rc = run_op(in->fcb(), op, arg);
    if (rc && !first) {
      first = rc;
      first_text = error_text();
      first_file_code = file_error_code();
      first_file_text = file_error_text();
      first_file = error_file();
    }
  }
  if (first) {
    set_error(first, first_text);
    set_file_error(first_file_code, first_file_text);
    set_error_file(first_file);
  } else {
    // With no failure, errors left by the members' calls are cleared, so COMMIT reports 0.
    clear_error();
  }
  return first;
}

}  // namespace

int logout_begin(int32_t seconds, Drv_FCB* const* files, int count) {
  Transaction& t = current();
  clear_error();
  if (t.number != 0) {
    set_error(kLogoutActive);
    return kLogoutActive;
  }
  // Refused before a number is taken, so a bad call consumes no transaction number.
  if (!files || count <= 0) {
    set_error(kInvalidParameter, "LOGOUT names no file");
    return kInvalidParameter;
  }
  t.number = ++g_next_number;
  for (int i = 0; i < count; ++i) {
    TableInstance* in = TableInstance::of(files[i]);
    // An unknown control block fails with 78 without reaching a driver; it then takes the same
    // undo path as a refusing driver.
    int rc = kInvalidParameter;
    if (in) {
      Drv_ARG arg{};
      arg.value = t.number;
      arg.number = seconds;
      rc = run_op(in->fcb(), 22, arg);
    } else {
      set_error(rc);
    }
    if (rc != 0) {
      // Undo the files already started; keep this file's error for the caller.
      push_errors();
      // The refusing file was not yet added, so only files that accepted 22 are rolled back;
      // finish also sets the number back to 0, so a new LOGOUT can start.
      finish(40);
      pop_errors();
      return rc;
    }
    // A file named twice gets operation 22 twice but is listed once, so COMMIT or ROLLBACK reach
    // it once.
    if (std::find(t.files.begin(), t.files.end(), in) == t.files.end()) t.files.push_back(in);
    in->logout = t.number;
  }
  return 0;
}

int logout_commit() { return finish(8); }
int logout_rollback() { return finish(40); }

// Works on the calling thread's list only; removing an instance that is not listed just sets its
// logout number to 0.
void leave_logout(TableInstance& in) {
  Transaction& t = current();
  t.files.erase(std::remove(t.files.begin(), t.files.end(), &in), t.files.end());
  in.logout = 0;
}

}  // namespace vel::files

extern "C" {

int32_t Vel$getLogoutNumber(void) { return vel::files::current().number; }

// Returns codes without setting the thread's error state; the checks run in order, so a closed
// file gives 37 even when no transaction runs.
int32_t Vel$addLogoutFile(Drv_FCB* file) {
  auto* in = vel::files::TableInstance::of(file);
  auto& t = vel::files::current();
  if (!in) return vel::kInvalidParameter;
  if (!(in->state & kDrvStateOpen)) return vel::kFileNotOpen;
  if (t.number == 0) return vel::kInvalidParameter;
  if (std::find(t.files.begin(), t.files.end(), in) == t.files.end()) t.files.push_back(in);
  in->logout = t.number;
  return 0;
}

// Unlike adding, removal does not require the file to be open.
int32_t Vel$deleteLogoutFile(Drv_FCB* file) {
  auto* in = vel::files::TableInstance::of(file);
  if (!in) return vel::kInvalidParameter;
  if (vel::files::current().number == 0) return vel::kInvalidParameter;
  vel::files::leave_logout(*in);
  return 0;
}

}  // extern "C"
