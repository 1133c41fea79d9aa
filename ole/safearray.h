// Safe arrays: arrays of automation values with their element type, element size
// and, per dimension, an element count and a lower bound.
//
// rgsabound lists the dimensions LAST FIRST (rgsabound[0] is the rightmost
// dimension), and an index array passed to the element functions lists the indices
// FIRST FIRST (index[0] is the first dimension), as automation has it. Elements are
// stored with the first index varying fastest. An array owns its elements: putting
// copies in (a new BSTR, one more reference, a deep variant copy), getting copies
// out, destroying frees them. A locked array can be neither destroyed nor resized.
#pragma once
#include <cstdint>

#include "ole/variant.h"

namespace vel::ole {

struct SAFEARRAYBOUND {
  uint32_t cElements = 0;
  int32_t lLbound = 0;
};

struct SAFEARRAY {
  uint16_t cDims = 0;
  uint16_t fFeatures = 0;
  uint32_t cbElements = 0;
  uint32_t cLocks = 0;
  void* pvData = nullptr;
  VARTYPE vt = VT_EMPTY;  // element type (kept here instead of before the block)
  SAFEARRAYBOUND rgsabound[1];  // cDims entries in one allocation
};

// Arrays allocated and not yet destroyed.
int64_t live_safearrays();
// The bytes one element of that type takes; 0 for a type arrays cannot hold.
uint32_t element_size(VARTYPE vt);

}  // namespace vel::ole

extern "C" {
// bounds[0] is the FIRST dimension here (stored reversed in rgsabound).
// A new array of element type vt (VT_I2 ... VT_UINT, VT_BSTR, VT_VARIANT,
// VT_DISPATCH, VT_UNKNOWN, VT_BOOL, VT_CY, VT_DATE, VT_ERROR) with every element
// zero or empty; null for another type, no dimensions, or no memory.
vel::ole::SAFEARRAY* SafeArrayCreate(vel::ole::VARTYPE vt, uint32_t dims,
                                     const vel::ole::SAFEARRAYBOUND* bounds);
vel::ole::SAFEARRAY* SafeArrayCreateVector(vel::ole::VARTYPE vt, int32_t lower, uint32_t count);
vel::ole::HRESULT SafeArrayDestroy(vel::ole::SAFEARRAY* a);
// Changes the count and lower bound of the last (rightmost, slowest varying)
// dimension, rgsabound[0]; elements
// beyond the new count are freed, new ones are empty.
vel::ole::HRESULT SafeArrayRedim(vel::ole::SAFEARRAY* a, const vel::ole::SAFEARRAYBOUND* last);
uint32_t SafeArrayGetDim(const vel::ole::SAFEARRAY* a);
uint32_t SafeArrayGetElemsize(const vel::ole::SAFEARRAY* a);
vel::ole::HRESULT SafeArrayGetVartype(const vel::ole::SAFEARRAY* a, vel::ole::VARTYPE* vt);
// dim is 1-based; DISP_E_BADINDEX outside 1..cDims.
vel::ole::HRESULT SafeArrayGetLBound(const vel::ole::SAFEARRAY* a, uint32_t dim, int32_t* out);
vel::ole::HRESULT SafeArrayGetUBound(const vel::ole::SAFEARRAY* a, uint32_t dim, int32_t* out);
// The address of an element; DISP_E_BADINDEX when an index is outside its bounds.
vel::ole::HRESULT SafeArrayPtrOfIndex(vel::ole::SAFEARRAY* a, const int32_t* index, void** out);
// Copies a value in: for VT_BSTR `value` is the BSTR itself, for VT_DISPATCH and
// VT_UNKNOWN the interface pointer, for VT_VARIANT a VARIANT*, else the address of
// the value.
vel::ole::HRESULT SafeArrayPutElement(vel::ole::SAFEARRAY* a, const int32_t* index, void* value);
// Copies an element out into *out (a new BSTR, an added reference, a variant copy).
vel::ole::HRESULT SafeArrayGetElement(vel::ole::SAFEARRAY* a, const int32_t* index, void* out);
vel::ole::HRESULT SafeArrayLock(vel::ole::SAFEARRAY* a);
vel::ole::HRESULT SafeArrayUnlock(vel::ole::SAFEARRAY* a);
vel::ole::HRESULT SafeArrayCopy(const vel::ole::SAFEARRAY* a, vel::ole::SAFEARRAY** out);
}
