// The statements of file_statements.h that do not move records: names, SEND and
// properties, holding and locking, transactions, NULLs, BUFFER and CLEAR.
#include "drivers/common/drv_services.h"
#include "runtime/core/error.h"
#include "runtime/core/stack.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/logout.h"
#include "runtime/files/statement_call.h"
#include "runtime/files/table_instance.h"

using vel::files::run_op;

namespace {

int32_t simple(Drv_FCB* f, int op, int32_t number = 0) {
  Drv_ARG a{};
  a.number = number;
  return run_op(f, op, a);
}

}  // namespace

extern "C" {

void Vel$FILE_NAME(Drv_FCB* f) { simple(f, 23); }

int32_t Vel$FILE_SEND(Drv_FCB* f, const char* command) {
  Vel$PushCString(command ? command : "");
  return simple(f, 60);
}

int32_t Vel$FILE_GET_PROPERTY(Drv_FCB* f, int32_t property, const char* name) {
  Vel$PushCString(name);  // null: the null string
  return simple(f, 72, property);
}

int32_t Vel$FILE_SET_PROPERTY(Drv_FCB* f, int32_t property, const char* name, const char* value,
                              uint32_t length) {
  Vel$PushCString(name);
  Vel$PushString(value, value ? length : 0);
  return simple(f, 71, property);
}

int32_t Vel$FILE_HOLD(Drv_FCB* f) { return simple(f, 18); }
int32_t Vel$FILE_HOLDw(Drv_FCB* f, int32_t seconds) { return simple(f, 19, seconds); }
int32_t Vel$FILE_RELEASE(Drv_FCB* f) { return simple(f, 36); }
int32_t Vel$FILE_WATCH(Drv_FCB* f) { return simple(f, 58); }
int32_t Vel$FILE_LOCK(Drv_FCB* f) { return simple(f, 20); }
int32_t Vel$FILE_LOCKw(Drv_FCB* f, int32_t seconds) { return simple(f, 21, seconds); }
int32_t Vel$FILE_UNLOCK(Drv_FCB* f) { return simple(f, 50); }
int32_t Vel$FILE_STREAM(Drv_FCB* f) { return simple(f, 56); }
int32_t Vel$FILE_FLUSH(Drv_FCB* f) { return simple(f, 29); }

int32_t Vel$FILE_LOGOUT(int32_t seconds, Drv_FCB* const* files, int32_t count) {
  return vel::files::logout_begin(seconds, files, count);
}
int32_t Vel$FILE_COMMIT(void) { return vel::files::logout_commit(); }
int32_t Vel$FILE_ROLLBACK(void) { return vel::files::logout_rollback(); }

int32_t Vel$FILE_NULL(Drv_FCB* f, int32_t field) {
  Drv_ARG a{};
  a.number = field;
  intptr_t v = 0;
  return run_op(f, 68, a, &v) == 0 ? static_cast<int32_t>(v != 0) : 0;
}
int32_t Vel$FILE_SETNULL(Drv_FCB* f, int32_t field) { return simple(f, 69, field); }
int32_t Vel$FILE_SETNONNULL(Drv_FCB* f, int32_t field) { return simple(f, 70, field); }

int32_t Vel$FILE_BUFFER(Drv_FCB* f, int32_t rows, int32_t behind, int32_t ahead, int32_t timeout) {
  Drv_ARG a{};
  a.slot[0] = rows;
  a.slot[1] = behind;
  a.slot[2] = ahead;
  a.slot[3] = timeout;
  return run_op(f, 80, a);
}

int32_t Vel$FILE_CLEAR(Drv_FCB* f, int32_t how) {
  auto* in = vel::files::TableInstance::of(f);
  if (!in) {
    vel::set_error(vel::kInvalidParameter);
    return vel::kInvalidParameter;
  }
  // The buffer is the runtime's: it is cleared even when the driver cannot be had.
  const vel::files::LoadedDriver* d = in->loaded_driver();
  if (!d && in->decl().ok()) d = in->driver();
  vel::files::reset_errors();
  if (d && d->lists(82)) {
    Drv_ARG a{};
    a.value = how;
    return run_op(f, 82, a);
  }
  Vel$CLEAR(f, how);
  return 0;
}

}  // extern "C"
