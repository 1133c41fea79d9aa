/*
 * Implements the lifetime of variants. VariantClear frees what a variant owns, VariantCopy makes a
 * deep copy, and VariantCopyInd first follows a by-reference variant. Each of them checks the type
 * code with known_type before freeing or copying, so a variant with an unknown code is never
 * touched. VariantCopy builds the whole copy in a local before it clears the destination.
 */
#include "ole/variant.h"

#include <cstring>

#include "ole/bstr.h"
#include "ole/dispatch.h"
#include "ole/safearray.h"

namespace vel::ole {

const char* vartype_name(VARTYPE vt) {
  // Only the base type is named, because VT_ARRAY and VT_BYREF are masked off: VT_ARRAY | VT_I4
  // gives "VT_I4".
  switch (vt & VT_TYPEMASK) {
    case VT_EMPTY: return "VT_EMPTY";
    case VT_NULL: return "VT_NULL";
    case VT_I2: return "VT_I2";
    case VT_I4: return "VT_I4";
    case VT_R4: return "VT_R4";
    case VT_R8: return "VT_R8";
    case VT_CY: return "VT_CY";
    case VT_DATE: return "VT_DATE";
    case VT_BSTR: return "VT_BSTR";
    case VT_DISPATCH: return "VT_DISPATCH";
    case VT_ERROR: return "VT_ERROR";
    case VT_BOOL: return "VT_BOOL";
    case VT_VARIANT: return "VT_VARIANT";
    case VT_UNKNOWN: return "VT_UNKNOWN";
    case VT_DECIMAL: return "VT_DECIMAL";
    case VT_I1: return "VT_I1";
    case VT_UI1: return "VT_UI1";
    case VT_UI2: return "VT_UI2";
    case VT_UI4: return "VT_UI4";
    case VT_I8: return "VT_I8";
    case VT_UI8: return "VT_UI8";
    case VT_INT: return "VT_INT";
    case VT_UINT: return "VT_UINT";
    default: return "VT_?";
  }
}

namespace {

bool known_plain_type(VARTYPE t) {
  // Codes 0..13 and 16..23 pass; VT_DECIMAL (14) and 15 do not.
  return t <= VT_UNKNOWN || (t >= VT_I1 && t <= VT_UINT);
}

bool known_type(VARTYPE vt) {
  const VARTYPE base = vt & VT_TYPEMASK;
  // Any bit outside the base type, VT_ARRAY and VT_BYREF makes the code unknown. An array type is
  // known only when element_size gives its base type a non-zero size.
  if (vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) return false;
  if (vt & VT_ARRAY) return element_size(base) != 0;
  if (vt & VT_BYREF) return known_plain_type(base) && base != VT_EMPTY && base != VT_NULL;
  // A plain variant cannot hold VT_VARIANT itself, only by reference or as an array element.
  return known_plain_type(base) && base != VT_VARIANT;
}

}  // namespace
}  // namespace vel::ole

using namespace vel::ole;

extern "C" {

void VariantInit(VARIANT* v) {
  if (!v) return;
  std::memset(v, 0, sizeof *v);
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  if (!known_type(v->vt)) return DISP_E_BADVARTYPE;
  if (!(v->vt & VT_BYREF)) {
    if (v->vt & VT_ARRAY) {
      // If the array cannot be destroyed, for example while it is locked, the variant is returned
      // unchanged.
      if (HRESULT hr = SafeArrayDestroy(v->parray); failed(hr)) return hr;
    } else if (v->vt == VT_BSTR) {
      SysFreeString(v->bstrVal);
    } else if ((v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) && v->punkVal) {
      v->punkVal->Release();
    }
  }
  std::memset(v, 0, sizeof *v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (dest == src) return S_OK;
  if (!known_type(src->vt)) return DISP_E_BADVARTYPE;
  VARIANT copy = *src;
  if (!(src->vt & VT_BYREF)) {
    if (src->vt & VT_ARRAY) {
      if (HRESULT hr = SafeArrayCopy(src->parray, &copy.parray); failed(hr)) return hr;
    } else if (src->vt == VT_BSTR && src->bstrVal) {
      copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
      if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if ((src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) && src->punkVal) {
      src->punkVal->AddRef();
    }
  }
  // The destination is cleared only after the copy succeeded, so a failed copy leaves it as it
  // was. If the clear fails, the copy is freed instead.
  if (HRESULT hr = VariantClear(dest); failed(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (!(src->vt & VT_BYREF)) return VariantCopy(dest, src);
  if (!known_type(src->vt) || !src->byref) return DISP_E_BADVARTYPE;
  const VARTYPE base = src->vt & ~VT_BYREF;
  if (base == VT_VARIANT) return VariantCopyInd(dest, src->pvarVal);
  VARIANT plain;
  VariantInit(&plain);
  plain.vt = base;
  // For an array, the pointee is a SAFEARRAY pointer; for other types, element_size(base) bytes
  // are read. plain only borrows that value, and VariantCopy gives dest its own copy.
  std::memcpy(&plain.llVal, src->byref, (base & VT_ARRAY) ? sizeof(void*) : element_size(base));
  return VariantCopy(dest, &plain);  // copies the BSTR, array or reference
}
}
