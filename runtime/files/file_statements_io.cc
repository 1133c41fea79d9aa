// OPEN and its kin, positioning, reading and writing: the statements of
// file_statements.h that move records.
#include <cstdio>

#include "drivers/common/drv_services.h"
#include "runtime/core/error.h"
#include "runtime/core/stack.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/statement_call.h"
#include "runtime/files/table_instance.h"

using vel::files::run_op;

namespace {

int32_t simple(Drv_FCB* f, int op) {
  Drv_ARG a{};
  return run_op(f, op, a);
}

int32_t keyed(Drv_FCB* f, int op, int32_t key, int32_t number = 0) {
  Drv_ARG a{};
  a.key = key;
  a.number = number;
  return run_op(f, op, a);
}

int32_t with_value(Drv_FCB* f, int op, intptr_t value, int32_t number = 0) {
  Drv_ARG a{};
  a.value = value;
  a.number = number;
  return run_op(f, op, a);
}

int32_t value_of(Drv_FCB* f, int op, int32_t key = 0) {
  Drv_ARG a{};
  a.key = key;
  intptr_t v = 0;
  return run_op(f, op, a, &v) == 0 ? static_cast<int32_t>(v) : 0;
}

int32_t with_position(Drv_FCB* f, int op, int32_t key, const char* p, uint32_t length) {
  Vel$PushString(p, p ? length : 0);
  const int32_t rc = keyed(f, op, key);
  if (rc == 0 && (op == 63 || op == 64))  // the walk starts here: remember where
    if (auto* in = vel::files::TableInstance::of(f)) in->seq.arg.assign(p ? p : "", p ? length : 0);
  return rc;
}

bool valid_mode(int32_t mode) {
  const int32_t access = mode & 0x0F, share = mode & 0xF0;
  return (mode & ~0xFF) == 0 && access <= 2 && share <= 0x40;
}

int32_t open_as(Drv_FCB* f, int op, int32_t mode) {
  if (!valid_mode(mode)) {
    char text[64];
    std::snprintf(text, sizeof text, "Invalid access mode 0x%X", static_cast<unsigned>(mode));
    vel::clear_error();
    vel::set_error(vel::kInvalidParameter, text);
    vel::set_file_error("", text);
    if (auto* in = vel::files::TableInstance::of(f)) vel::set_error_file(in->name());
    return vel::kInvalidParameter;
  }
  auto* in = vel::files::TableInstance::of(f);
  if (in && !(in->state & kDrvStateOpen)) f->access_mode = static_cast<uint32_t>(mode);
  return with_value(f, op, mode);
}

}  // namespace

extern "C" {

int32_t Vel$FILE_OPEN(Drv_FCB* f, int32_t mode) { return open_as(f, 25, mode); }
int32_t Vel$FILE_SHARE(Drv_FCB* f, int32_t mode) { return open_as(f, 48, mode); }
int32_t Vel$FILE_CLOSE(Drv_FCB* f) {
  auto* in = vel::files::TableInstance::of(f);
  if (in && !(in->state & kDrvStateOpen)) {  // closing a closed file does nothing
    vel::files::reset_errors();
    return 0;
  }
  if (in) vel::files::release_driver_states(*in);  // the driver forgets them at CLOSE
  return simple(f, 7);
}
int32_t Vel$FILE_CREATE(Drv_FCB* f) { return simple(f, 10); }
int32_t Vel$FILE_REMOVE(Drv_FCB* f) { return simple(f, 37); }
int32_t Vel$FILE_EMPTY(Drv_FCB* f) { return simple(f, 13); }

int32_t Vel$FILE_SETf(Drv_FCB* f) { return simple(f, 41); }
int32_t Vel$FILE_SETfk(Drv_FCB* f, int32_t key) { return keyed(f, 42, key); }
int32_t Vel$FILE_SETfl(Drv_FCB* f, int32_t pointer) { return keyed(f, 43, 0, pointer); }
int32_t Vel$FILE_SETk(Drv_FCB* f, int32_t key) { return keyed(f, 44, key); }
int32_t Vel$FILE_SETkk(Drv_FCB* f, int32_t key) { return keyed(f, 45, key); }
int32_t Vel$FILE_SETkl(Drv_FCB* f, int32_t key, int32_t entry) { return keyed(f, 46, key, entry); }
int32_t Vel$FILE_SETkkl(Drv_FCB* f, int32_t key, int32_t pointer) {
  return keyed(f, 47, key, pointer);
}
int32_t Vel$FILE_RESETf(Drv_FCB* f, const char* p, uint32_t n) { return with_position(f, 63, 0, p, n); }
int32_t Vel$FILE_RESETk(Drv_FCB* f, int32_t key, const char* p, uint32_t n) {
  return with_position(f, 64, key, p, n);
}
int32_t Vel$FILE_NEXT(Drv_FCB* f) { return simple(f, 24); }
int32_t Vel$FILE_PREV(Drv_FCB* f) { return simple(f, 31); }
int32_t Vel$FILE_SKIP(Drv_FCB* f, int32_t count) { return with_value(f, 49, count); }

int32_t Vel$FILE_GETfk(Drv_FCB* f, int32_t key) { return keyed(f, 15, key); }
int32_t Vel$FILE_GETfp(Drv_FCB* f, int32_t pointer, int32_t length) {
  return with_value(f, 16, pointer, length);
}
int32_t Vel$FILE_GETkp(Drv_FCB* f, int32_t key, int32_t entry) { return keyed(f, 17, key, entry); }
int32_t Vel$FILE_REGETf(Drv_FCB* f, const char* p, uint32_t n) { return with_position(f, 66, 0, p, n); }
int32_t Vel$FILE_REGETk(Drv_FCB* f, int32_t key, const char* p, uint32_t n) {
  return with_position(f, 67, key, p, n);
}
void Vel$FILE_POSITIONf(Drv_FCB* f) { simple(f, 61); }
void Vel$FILE_POSITIONk(Drv_FCB* f, int32_t key) { keyed(f, 62, key); }

int32_t Vel$FILE_ADDf(Drv_FCB* f) { return simple(f, 1); }
int32_t Vel$FILE_ADDfl(Drv_FCB* f, int32_t length) { return keyed(f, 1, 0, length); }
int32_t Vel$FILE_APPENDf(Drv_FCB* f) { return simple(f, 4); }
int32_t Vel$FILE_PUTf(Drv_FCB* f) { return simple(f, 30); }
int32_t Vel$FILE_DELETE(Drv_FCB* f) { return simple(f, 11); }

int32_t Vel$FILE_RECORDSf(Drv_FCB* f) { return value_of(f, 32); }
int32_t Vel$FILE_RECORDSk(Drv_FCB* f, int32_t key) { return value_of(f, 33, key); }
int32_t Vel$FILE_BYTES(Drv_FCB* f) { return value_of(f, 52); }
int32_t Vel$FILE_POINTERf(Drv_FCB* f) { return value_of(f, 27); }
int32_t Vel$FILE_POINTERk(Drv_FCB* f, int32_t key) { return value_of(f, 28, key); }
int32_t Vel$FILE_DUPLICATEf(Drv_FCB* f) { return value_of(f, 12); }
int32_t Vel$FILE_DUPLICATEk(Drv_FCB* f, int32_t key) { return value_of(f, 57, key); }

int32_t Vel$FILE_BUILDf(Drv_FCB* f) { return simple(f, 3); }
int32_t Vel$FILE_BUILDk(Drv_FCB* f, int32_t key) { return keyed(f, 6, key); }
int32_t Vel$FILE_BUILDd(Drv_FCB* f, int32_t key, const char* components) {
  Vel$PushCString(components ? components : "");
  return keyed(f, 5, key);
}
int32_t Vel$FILE_PACK(Drv_FCB* f) { return simple(f, 26); }

}  // extern "C"
