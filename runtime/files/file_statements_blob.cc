// The blob statements of file_statements.h: each builds the argument block of its
// operation (Drv_ARG::slot: blob number, first byte, last byte) after checking what
// the runtime can check itself.
#include <cstdint>
#include <string>

#include "runtime/core/error.h"
#include "runtime/core/stack.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/statement_call.h"
#include "runtime/files/table_instance.h"

using vel::files::run_op;

namespace {

// 0 when `blob` names a blob of the table and first..last is a slice; else the error
// is set (78, with a text naming the table) and a string result is balanced.
int check(Drv_FCB* f, int op, int32_t blob, int32_t first, int32_t last) {
  auto* in = vel::files::TableInstance::of(f);
  std::string why;
  if (!in) why = "not a table";
  else if (blob < 1 || blob > f->memo_count || !f->memos[blob - 1].is_blob)
    why = std::to_string(blob) + " is no BLOB of " + in->name();
  else if (first < 0 || last < first - 1)
    why = "bytes " + std::to_string(first) + " to " + std::to_string(last) + " are no slice";
  if (why.empty()) return 0;
  vel::files::reset_errors();
  vel::set_error(vel::kInvalidParameter, why);
  vel::set_file_error("", why);
  if (in) vel::set_error_file(in->name());
  if (vel::drv::has_string_result(op)) vel::push_null();
  return vel::kInvalidParameter;
}

Drv_ARG block(int32_t blob, int32_t first = 0, int32_t last = 0) {
  Drv_ARG a{};
  a.slot[0] = blob;
  a.slot[1] = first;
  a.slot[2] = last;
  return a;
}

}  // namespace

extern "C" {

int32_t Vel$BLOB_READ(Drv_FCB* f, int32_t blob, int32_t first, int32_t last) {
  if (const int rc = check(f, 75, blob, first, last)) return rc;
  Drv_ARG a = block(blob, first, last);
  return run_op(f, 75, a);
}

int32_t Vel$BLOB_WRITE(Drv_FCB* f, int32_t blob, int32_t first, const char* bytes,
                       uint32_t length) {
  if (length > INT32_MAX - static_cast<uint32_t>(first < 0 ? 0 : first))
    return check(f, 76, blob, first, -2);  // no slice: too long
  const auto n = static_cast<int32_t>(bytes ? length : 0);
  if (const int rc = check(f, 76, blob, first, first + n - 1)) return rc;
  Drv_ARG a = block(blob, first, first + n - 1);
  a.value = reinterpret_cast<intptr_t>(bytes);
  a.number = n;
  return run_op(f, 76, a);
}

int32_t Vel$BLOB_SIZE(Drv_FCB* f, int32_t blob) {
  if (check(f, 77, blob, 0, 0)) return 0;
  Drv_ARG a = block(blob);
  intptr_t size = 0;
  return run_op(f, 77, a, &size) == 0 ? static_cast<int32_t>(size) : 0;
}

int32_t Vel$BLOB_GET_PROPERTY(Drv_FCB* f, int32_t blob, int32_t property, const char* name) {
  if (const int rc = check(f, 79, blob, 0, 0)) return rc;
  Vel$PushCString(name);  // null: the null string
  Drv_ARG a = block(blob);
  a.number = property;
  return run_op(f, 79, a);
}

int32_t Vel$BLOB_SET_PROPERTY(Drv_FCB* f, int32_t blob, int32_t property, const char* name,
                              const char* value, uint32_t length) {
  if (const int rc = check(f, 78, blob, 0, 0)) return rc;
  Vel$PushCString(name);
  Vel$PushString(value, value ? length : 0);
  Drv_ARG a = block(blob);
  a.number = property;
  return run_op(f, 78, a);
}

}  // extern "C"
