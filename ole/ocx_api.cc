// The event, notification and parameter API of program code.
#include <algorithm>
#include <string>

#include "ole/ole_control.h"
#include "ole/stack_value.h"
#include "ole/velole.h"
#include "runtime/core/stack.h"

using namespace vel::ole;

namespace {

// Text longer than this many bytes given to OcxSetParam is cut to this length before it is stored.
constexpr size_t kMaxParamText = 1000;

OleSite* site_of(int32_t field) {
  OleControl* c = find_ole_control(field);
  return c ? c->site() : nullptr;
}

// The variant of parameter n (1-based), null when out of range.
VARIANT* param(DISPPARAMS* params, int32_t n) {
  if (!params || !params->rgvarg || n < 1 || uint32_t(n) > params->cArgs) return nullptr;
  // With cArgs 3, parameter 1 is rgvarg[2] and parameter 3 is rgvarg[0].
  return &params->rgvarg[params->cArgs - uint32_t(n)];  // stored last first
}

}  // namespace

extern "C" {

int32_t Vel$HookOle(void) { return Vel$SetOleHook(&make_ole_control); }

void OcxRegisterEventProc(int32_t field, OcxEventProc proc) {
  // An unknown field, or a control without a site, leaves nothing registered and reports nothing;
  // the same holds for each register and unregister call below.
  if (OleSite* s = site_of(field)) s->event_proc = proc;
}
void OCxUnRegisterEventProc(int32_t field) {
  if (OleSite* s = site_of(field)) s->event_proc = nullptr;
}
void OcxRegisterPropChange(int32_t field, OcxPropProc proc) {
  if (OleSite* s = site_of(field)) s->change_proc = proc;
}
void OCxUnRegisterPropChange(int32_t field) {
  if (OleSite* s = site_of(field)) s->change_proc = nullptr;
}
void OcxRegisterPropEdit(int32_t field, OcxPropProc proc) {
  if (OleSite* s = site_of(field)) s->edit_proc = proc;
}
void OCxUnRegisterPropEdit(int32_t field) {
  if (OleSite* s = site_of(field)) s->edit_proc = nullptr;
}

int32_t OcxGetParamCount(DISPPARAMS* params) { return params ? static_cast<int32_t>(params->cArgs) : 0; }

int32_t OcxGetParam(DISPPARAMS* params, int32_t n) {
  const VARIANT* v = param(params, n);
  // A value is pushed even when the parameter is missing, so the caller's stack gets exactly one
  // result either way; the return value tells which.
  if (!v) {
    vel::push_null();
    return 0;
  }
  OleSite* site = OleSite::current();
  push_variant(*v, site ? &site->references() : nullptr);
  return 1;
}

int32_t OcxSetParam(DISPPARAMS* params, int32_t n) {
  // The text is popped before the parameter is checked, so the stack stays balanced even when n is
  // out of range and 0 is returned.
  std::string text = vel::pop_string();
  if (text.size() > kMaxParamText) text.resize(kMaxParamText);
  const VARIANT* v = param(params, n);
  if (!v) return 0;
  OleSite* site = OleSite::current();
  return store_text_by_ref(*v, text, site ? &site->references() : nullptr) ? 1 : 0;
}
}
