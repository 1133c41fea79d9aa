/*
 * Connects the SQL driver to the runtime. entry hands each operation to dispatch together with a
 * driver record built once. That record's run, activate and release callbacks work on the SqlFile
 * kept in the per-file SqlState: activate creates it and release deletes it. run checks the ODBC
 * library and the connection, calls run_op to route the operation to the read, write, property and
 * definition handlers, then settles the result code, the string result and the trace line.
 * make_registration fills the record the runtime reads, copying fixed strings into zero-padded
 * arrays.
 */
#include "drivers/sql/entry.h"

#include <chrono>
#include <cstring>
#include <new>

#include "drivers/common/drv_caps.h"
#include "drivers/common/drv_dispatch.h"
#include "drivers/common/drv_helpers.h"
#include "drivers/sql/odbc_api.h"
#include "drivers/sql/position.h"
#include "drivers/sql/properties.h"
#include "drivers/sql/read_ops.h"
#include "drivers/sql/sql_file.h"
#include "drivers/sql/view_entry.h"
#include "drivers/sql/factory.h"
#include "drivers/sql/write_entry.h"
#include "runtime/core/error.h"
#include "runtime/core/stack.h"
#include "runtime/core/value.h"

namespace vel::sql {
namespace {

using namespace vel::drv;

// Operations that need the table open (the runtime checks too; this keeps a driver
// used without it safe).
bool needs_open(int op) {
  switch (op) {
    case kGetKey: case kNext: case kPrevious: case kRecords: case kRecordsKey: case kBytes:
    case kRecordsBelow: case kSetFile: case kSetFileKey: case kSetKey: case kSetKeyKey:
    case kSkip: case kPositionFile: case kPositionKey: case kResetKey: case kRegetFile:
    case kRegetKey:
      return true;
    default:
      return false;
  }
}

// Blobs are not served by this version of the driver; they are refused cleanly.
bool not_yet(int op) {
  switch (op) {
    case kBlobRead: case kBlobWrite: case kBlobSize: case kBlobSetProperty: case kBlobGetProperty:
      return true;
    default:
      return false;
  }
}

void clear_record(SqlFile& f) {
  const Drv_FCB* fcb = f.fcb();
  for (uint16_t i = 0; i < fcb->field_count; ++i) {
    const Drv_FLD& fl = fcb->fields[i];
    // Group fields and fields flagged kFldOverlay are skipped; every other field is cleared and
    // its null flag set to 0.
    if (fl.type == static_cast<uint8_t>(Type::Group) || (fl.attributes & kFldOverlay)) continue;
    clear_field(FieldRef{static_cast<Type>(fl.type), f.record() + fl.offset, fl.size, fl.places});
    f.nulls()[i] = 0;
  }
}

intptr_t run_op(SqlFile& f, DrvCall& call) {
  Drv_ARG* arg = call.arg;
  const int op = call.op;
  // The open check comes before before_operation and write routing, so a closed file gets
  // kFileNotOpen without further work.
  if (needs_open(op) && !f.is_open()) return kFileNotOpen;
  if (int rc = before_operation(f, op); rc != 0) return rc;
  if (is_write_op(op)) return run_write_op(f, call);
  switch (op) {
    case kOpen: case kShare: return f.open(op);
    case kClose: return f.close();
    case kCleanup: return 0;
    case kName: push_string(f.base()->name ? f.base()->name : ""); return 0;
    case kSetFile: case kSetFileKey: case kSetKey: case kSetKeyKey: return op_set(f, op, arg);
    case kNext: case kPrevious: return op_step(f, op);
    case kSkip: return op_skip(f, arg);
    case kGetKey: return op_get_key(f, arg);
    case kGetPointer:
      // Only pointer value 0 is accepted; it clears the record buffer and reports that no record
      // was found.
      if (arg->value != 0) return kNotSupported;
      clear_record(f);
      return kRecordNotFound;
    case kRecords: case kRecordsKey: case kBytes: case kRecordsBelow:
      return op_records(f, op, arg);
    case kBuffer: return op_buffer(f, arg);
    case kPositionFile: case kPositionKey: return op_position(f, op, arg);
    case kResetKey: return op_reset(f, arg, call.str[0]);
    case kRegetFile: case kRegetKey: return op_reget(f, op, arg, call.str[0]);
    case kSend: return op_send(f, call.str[0]);
    case kGetProperty: case kGetProperty2: return op_get_property(f, arg, call.str[0]);
    case kSetProperty: case kSetProperty2: return op_set_property(f, arg, call.str[0], call.str[1]);
    case kGetKeyProperty: case kGetKeyProperty2: return op_get_key_property(f, arg, call.str[0]);
    // Setting key properties is accepted and ignored.
    case kSetKeyProperty: case kSetKeyProperty2: return 0;
    case kIsNull: case kSetNull: case kSetNonNull: case kGetNulls: case kSetNulls:
      return op_nulls(f, op, arg, call.str[0]);
    // While records are held, rows are fetched one at a time (run_select); BUFFER's
    // setting returns with RELEASE.
    case kHold: case kHoldWait: f.hold = true; return 0;
    case kRelease: f.hold = false; return 0;
    case kWatch: f.watch = true; return 0;
    case kLock: case kLockWait: case kUnlock: case kPack: case kFlush: return 0;
    case kDriverObject: arg->value = reinterpret_cast<intptr_t>(&f); return 0;
    case kEntryAddress: return 0;
    // These operation numbers are accepted as no-ops.
    case 35: case 39: case 82: case 89: case 90: case 92: case 93: case 108: return 0;
    default:
      // Blob operations also set file error 80 with a message; any other unknown operation returns
      // kNotSupported without one.
      if (not_yet(op)) {
        Vel$setfileerror("80", "This operation is not available in this version of the driver");
        return kNotSupported;
      }
      return kNotSupported;
  }
}

intptr_t run(DrvCall& call) {
  auto* st = reinterpret_cast<SqlState*>(call.state);
  SqlFile& f = *st->file;
  const int op = call.op;
  const bool string_result = has_string_result(op);
  const bool timed = f.trace() != nullptr;
  const auto started = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
  // Once the driver manager could not be loaded, only the exempt operations work.
  if (!odbc() && !odbc_load_error().empty() && !odbc_exempt(op)) {
    Vel$setfileerror(odbc_library_name().c_str(), load_failure_text(op).c_str());
    if (string_result) push_null();
    return kDriverError;
  }
  // Open files check their link before every operation except CLOSE, CLEANUP and NAME; for those,
  // and for closed files, the diag is reset here instead.
  const bool checks_link = f.is_open() && op != kClose && op != kCleanup && op != kName;
  if (checks_link && !f.begin_operation()) {
    if (string_result) push_null();
    return kDriverError;
  }
  if (!checks_link) f.diag.reset();
  // The depth is recorded so that a handler which pushed nothing can be given a null string
  // afterwards.
  const size_t depth = string_result ? Vel$StackDepth() : 0;
  intptr_t rc = run_op(f, call);
  // An operation with a string result leaves exactly one string, also when it fails.
  if (string_result && Vel$StackDepth() == depth) push_null();
  // Negative codes are reported as kDriverError, and every non-zero code except
  // kRecordNotAvailable is also set as the file's error.
  if (rc < 0) rc = kDriverError;
  if (rc != 0 && rc != kRecordNotAvailable) DFSeterror(f.fcb(), static_cast<int>(rc));
  if (TraceFile* t = f.trace()) t->WriteOp(op, started, rc);
  return rc;
}

int activate(Drv_FCB* fcb, DrvFileBase* base) {
  auto* st = reinterpret_cast<SqlState*>(base);
  // nothrow new turns an allocation failure into kNoMemory; a SqlFile whose activate fails is
  // deleted, and the state is left without one.
  auto* file = new (std::nothrow) SqlFile(fcb, base, build_variant());
  if (!file) return kNoMemory;
  const int rc = file->activate();
  if (rc != 0) {
    delete file;
    return rc;
  }
  st->file = file;
  return 0;
}

void release(Drv_FCB*, DrvFileBase* base) {
  auto* st = reinterpret_cast<SqlState*>(base);
  delete st->file;
  // Leaves the state without a file, so a second release deletes nothing.
  st->file = nullptr;
}

void copy_padded(char* dst, size_t size, const char* text) {
  // Zero-fills the whole array, then copies at most size-1 bytes, so the last byte stays zero and
  // a long text is cut. size must be at least 1.
  std::memset(dst, 0, size);
  std::strncpy(dst, text, size - 1);
}

const DrvDriver& driver() {
  // Both are function-local statics built on the first call; entry calls driver() for every
  // operation.
  static const DrvReg reg = make_registration(build_variant(), nullptr);
  static const DrvDriver d{&reg, run, activate, release, view_entry};
  return d;
}

}  // namespace

DrvReg make_registration(const Variant& variant, DrvEntry entry_fn) {
  DrvReg r{};
  copy_padded(r.name, sizeof r.name, variant.name);
  copy_padded(r.companion, sizeof r.companion, variant.companion);
  copy_padded(r.notice, sizeof r.notice, "SQL file driver over ODBC");
  copy_padded(r.description, sizeof r.description, variant.description);
  r.entry = entry_fn;
  r.flags = kSqlCapFlags;
  std::memcpy(r.caps, kSqlCapBytes, sizeof r.caps);
  r.field_ext_size = 0;  // the driver keeps its per-field, per-key and per-memo data
  r.key_ext_size = 0;    // in its own state (SqlFile)
  r.memo_ext_size = 0;
  // run, activate and release reinterpret the runtime's per-file state as SqlState, so it is sized
  // to match.
  r.state_size = sizeof(SqlState);
  r.operations = kSqlOperations;
  copy_padded(r.setup, sizeof r.setup, variant.setup);
  r.factory = &make_dictionary_interface;
  return r;
}

intptr_t entry(int operation, Drv_FCB* file, void* argument) {
  return dispatch(driver(), operation, file, argument);
}

}  // namespace vel::sql
