/*
 * Provides helpers for both sides of IDispatch::Invoke. get_arg reads a converted argument inside
 * an object's Invoke. The other helpers build the DISPPARAMS a call needs, with arguments last
 * first and a put's value under DISPID_PROPERTYPUT.
 */
#include "ole/invoke.h"

#include <vector>

#include "ole/bstr.h"

namespace vel::ole {

HRESULT get_arg(const DISPPARAMS* params, uint32_t position, VARTYPE vt, VARIANT* out, uint32_t* arg_error) {
  if (!params || !out) return E_INVALIDARG;
  const uint32_t positional = params->cArgs - params->cNamedArgs;
  const bool is_put = params->cNamedArgs == 1 && params->rgdispidNamedArgs &&
                      params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
  uint32_t index;
  // With three positional arguments, position 0 maps to index 2. A put's single named value is
  // always at index 0.
  if (is_put && position == 0) index = 0;                     // the named value
  else if (position < positional) index = params->cArgs - 1 - position;
  else return DISP_E_PARAMNOTFOUND;
  if (!params->rgvarg || index >= params->cArgs) return DISP_E_PARAMNOTFOUND;
  const HRESULT hr = VariantChangeType(out, &params->rgvarg[index], 0, vt);
  // On a conversion failure, arg_error is given the index of the failing argument within rgvarg,
  // not its position.
  if (failed(hr) && arg_error) *arg_error = index;
  return hr;
}

HRESULT id_of_name(IDispatch* object, std::string_view name, DISPID* id) {
  if (!object || !id) return E_POINTER;
  std::u16string wide = ansi_to_utf16(name);
  OLECHAR* names[] = {wide.data()};
  return object->GetIDsOfNames(IID_NULL, names, 1, 0, id);
}

HRESULT get_property(IDispatch* object, DISPID id, VARIANT* result) {
  if (!object || !result) return E_POINTER;
  VariantClear(result);
  DISPPARAMS none;
  return object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result, nullptr, nullptr);
}

HRESULT put_property(IDispatch* object, DISPID id, const VARIANT& value) {
  if (!object) return E_POINTER;
  VARIANT arg = value;  // shallow: the object copies what it keeps
  DISPID named = DISPID_PROPERTYPUT;
  // The value is sent under the named DISPID_PROPERTYPUT, which is where get_arg looks for
  // position 0.
  DISPPARAMS params{&arg, &named, 1, 1};
  return object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}

HRESULT call_method(IDispatch* object, DISPID id, VARIANT* args, uint32_t count, VARIANT* result) {
  if (!object) return E_POINTER;
  std::vector<VARIANT> reversed(args, args + count);  // shallow copies, last first
  // Reverses the copies, so args {a, b} become rgvarg {b, a} with the first argument last.
  std::vector<VARIANT>(reversed.rbegin(), reversed.rend()).swap(reversed);
  DISPPARAMS params{reversed.data(), nullptr, count, 0};
  if (result) VariantClear(result);
  return object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
}

}  // namespace vel::ole
