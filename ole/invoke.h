// Both sides of a dispatch call made easy: an object reading its arguments, and a
// caller invoking a member by name or id.
#pragma once
#include <cstdint>
#include <string_view>

#include "ole/dispatch.h"

namespace vel::ole {

// Argument `position` (0 = first) of a call, converted to vt into *out (which the
// caller clears). A property write's value is position 0. DISP_E_PARAMNOTFOUND
// when missing, the conversion's error otherwise (with *arg_error set to the index
// in rgvarg when given).
HRESULT get_arg(const DISPPARAMS* params, uint32_t position, VARTYPE vt, VARIANT* out, uint32_t* arg_error);

// The id of one name; DISP_E_UNKNOWNNAME when the object does not know it.
HRESULT id_of_name(IDispatch* object, std::string_view name, DISPID* id);
// Reads a property into *result (cleared first).
HRESULT get_property(IDispatch* object, DISPID id, VARIANT* result);
// Writes a property (the value is copied by the object, not taken).
HRESULT put_property(IDispatch* object, DISPID id, const VARIANT& value);
// Calls a method with arguments given first to last; *result may be null.
HRESULT call_method(IDispatch* object, DISPID id, VARIANT* args, uint32_t count, VARIANT* result);

}  // namespace vel::ole
