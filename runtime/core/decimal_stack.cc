// The decimal stack: one per OS thread, which is one per runtime thread.
//
// Drivers move decimals through text with it: the SQL driver pushes the text a
// column gave (Vel$DPushCString) and pops it into the packed field of the record
// buffer (Vel$DPopDec). The vector keeps its storage, so a warm stack never
// allocates.
#include <cstring>
#include <vector>

#include "runtime/core/decimal.h"
#include "runtime/core/error.h"
#include "runtime/core/thread_instance.h"

namespace vel {
namespace {

struct DecimalStack {
  std::vector<Decimal> v;
  DecimalStack() { v.reserve(16); }
};

std::vector<Decimal>& stack() { return thread_instance<DecimalStack>().v; }

void pop_into(void* bytes, uint32_t size, uint32_t places) {
  const Decimal v = decimal_pop();
  if (v.to_packed(bytes, size, static_cast<int>(places))) return;
  // Too wide for the field (or a declaration no packed field can have): the field
  // must not keep a value that is not the one read, so it becomes 0 and the caller
  // sees the error.
  if (bytes && size) std::memset(bytes, 0, size);
  set_error(kInvalidFieldType);
}

}  // namespace

void decimal_push(const Decimal& v) { stack().push_back(v); }

Decimal decimal_pop(bool* was_empty) {
  auto& s = stack();
  if (was_empty) *was_empty = s.empty();
  if (s.empty()) return {};
  const Decimal v = s.back();
  s.pop_back();
  return v;
}

size_t decimal_stack_depth() { return stack().size(); }
void decimal_stack_clear() { stack().clear(); }

}  // namespace vel

extern "C" {

void Vel$DPushCString(const char* text) {
  vel::Decimal v;
  if (text == nullptr || !vel::Decimal::parse_scientific(text, &v)) v = vel::Decimal();
  vel::decimal_push(v);
}

void Vel$DPushDec(const void* bytes, uint32_t size, uint32_t places) {
  vel::decimal_push(vel::Decimal::from_packed(bytes, size, static_cast<int>(places)));
}

void Vel$DPushLong(int32_t v) { vel::decimal_push(vel::Decimal::from_long(v)); }

void Vel$DPopDec(void* bytes, uint32_t size, uint32_t places) { vel::pop_into(bytes, size, places); }

void Vel$DPopPdec(void* bytes, uint32_t size, uint32_t places) { vel::pop_into(bytes, size, places); }

}  // extern "C"
