/*
 * Implements the safe array calls over two allocations: a header carrying cDims bounds, and a
 * zero-filled data block of element-count times cbElements bytes. Ownership of element contents is
 * handled per type by clear_element and copy_element. Create zero-fills, put copies the new value
 * before clearing the old one, get copies out, and destroy clears every element before freeing. A
 * process-wide counter rises on each create and falls on each destroy. A nonzero lock count makes
 * destroy and redim fail without changing anything.
 */
#include "ole/safearray.h"

#include <algorithm>
#include <atomic>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "ole/bstr.h"
#include "ole/dispatch.h"

namespace vel::ole {
namespace {

// Relaxed ordering is enough because the counter is only read as a total; no other memory is
// published through it.
std::atomic<int64_t> g_live{0};

// Product of every dimension's count: 3 by 4 gives 12, any empty dimension gives 0, and zero
// dimensions give 1.
uint64_t element_count(const SAFEARRAY* a) {
  uint64_t n = 1;
  for (uint32_t i = 0; i < a->cDims; ++i) n *= a->rgsabound[i].cElements;
  return n;
}

// Frees what one element owns and zeroes it.
void clear_element(VARTYPE vt, void* p, uint32_t size) {
  // BSTRs are freed, interfaces released and variants cleared; other types own nothing. The bytes
  // are then zeroed so the slot no longer holds a pointer it gave up.
  switch (vt) {
    case VT_BSTR: SysFreeString(*static_cast<BSTR*>(p)); break;
    case VT_DISPATCH: case VT_UNKNOWN: {
      IUnknown* u = *static_cast<IUnknown**>(p);
      if (u) u->Release();
      break;
    }
    case VT_VARIANT: VariantClear(static_cast<VARIANT*>(p)); break;
    default: break;
  }
  std::memset(p, 0, size);
}

// Half-open range [from, to) of flat element indices; element i starts at byte i * cbElements.
void clear_range(SAFEARRAY* a, uint64_t from, uint64_t to) {
  char* base = static_cast<char*>(a->pvData);
  for (uint64_t i = from; i < to; ++i) clear_element(a->vt, base + i * a->cbElements, a->cbElements);
}

// Copies one element into an empty slot.
HRESULT copy_element(VARTYPE vt, void* dst, const void* src, uint32_t size) {
  switch (vt) {
    case VT_BSTR: {
      BSTR s = *static_cast<BSTR const*>(src);
      BSTR copy = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
      if (s && !copy) return E_OUTOFMEMORY;
      *static_cast<BSTR*>(dst) = copy;
      return S_OK;
    }
    case VT_DISPATCH: case VT_UNKNOWN: {
      IUnknown* u = *static_cast<IUnknown* const*>(src);
      if (u) u->AddRef();
      *static_cast<IUnknown**>(dst) = u;
      return S_OK;
    }
    case VT_VARIANT:
      VariantInit(static_cast<VARIANT*>(dst));
      return VariantCopy(static_cast<VARIANT*>(dst), static_cast<const VARIANT*>(src));
    default:
      std::memcpy(dst, src, size);
      return S_OK;
  }
}

}  // namespace

int64_t live_safearrays() { return g_live.load(std::memory_order_relaxed); }

// A return of 0 marks a type arrays cannot hold, which SafeArrayCreate rejects. Pointer types take
// the platform's pointer size.
uint32_t element_size(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

}  // namespace vel::ole

using namespace vel::ole;

extern "C" {

// The count is checked after each multiply. Both factors are at most 2^32-1, so every product fits
// in 64 bits before the check. An array of 2^32 elements or more yields null.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND* bounds) {
  const uint32_t size = element_size(vt);
  if (size == 0 || dims == 0 || dims > 60 || !bounds) return nullptr;
  uint64_t count = 1;
  for (uint32_t i = 0; i < dims; ++i) {
    count *= bounds[i].cElements;
    if (count > std::numeric_limits<uint32_t>::max()) return nullptr;
  }
  // SAFEARRAY already holds one bound, so only dims - 1 more are appended. calloc leaves cLocks,
  // fFeatures and pvData zero.
  auto* a = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND)));
  if (!a) return nullptr;
  a->cDims = static_cast<uint16_t>(dims);
  a->cbElements = size;
  a->vt = vt;
  // Bounds are stored reversed. First dimension {3 from 0} and second {4 from 1} become
  // rgsabound[0] = {4,1} and rgsabound[1] = {3,0}.
  for (uint32_t i = 0; i < dims; ++i) a->rgsabound[dims - 1 - i] = bounds[i];
  // With a zero count pvData stays null, yet the array exists and is still counted as live.
  if (count > 0) {
    a->pvData = std::calloc(count, size);
    if (!a->pvData) {
      std::free(a);
      return nullptr;
    }
  }
  vel::ole::g_live.fetch_add(1, std::memory_order_relaxed);
  return a;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lower, uint32_t count) {
  const SAFEARRAYBOUND b{count, lower};
  return SafeArrayCreate(vt, 1, &b);
}

// Destroying null succeeds. A locked array returns an error and is left whole.
HRESULT SafeArrayDestroy(SAFEARRAY* a) {
  if (!a) return S_OK;
  if (a->cLocks) return DISP_E_ARRAYISLOCKED;
  // Elements are cleared first, so every BSTR, reference and variant they own is freed before the
  // block goes.
  if (a->pvData) clear_range(a, 0, element_count(a));
  std::free(a->pvData);
  std::free(a);
  vel::ole::g_live.fetch_sub(1, std::memory_order_relaxed);
  return S_OK;
}

HRESULT SafeArrayRedim(SAFEARRAY* a, const SAFEARRAYBOUND* last) {
  if (!a || !last) return E_INVALIDARG;
  if (a->cLocks) return DISP_E_ARRAYISLOCKED;
  // The last dimension varies slowest, so its elements are whole blocks at the end.
  const uint64_t old_count = element_count(a);
  // block is the number of elements per index of the last dimension, which is the product of all
  // other counts. When the last count is nonzero it is old_count / last count; when it is zero,
  // old_count is 0 and the product is taken directly. For 3 by 4: old_count 12, block 3, and redim
  // to 6 gives new_count 18.
  const uint64_t block = a->rgsabound[0].cElements ? old_count / a->rgsabound[0].cElements
                                                   : [&] {
                                                       uint64_t n = 1;
                                                       for (uint32_t i = 1; i < a->cDims; ++i)
                                                         n *= a->rgsabound[i].cElements;
                                                       return n;
                                                     }();
  const uint64_t new_count = block * last->cElements;
  if (new_count > std::numeric_limits<uint32_t>::max()) return E_INVALIDARG;
  // Elements past the new end are cleared before realloc, while their bytes still exist. Shrinking
  // 3 by 4 to 3 by 2 clears flat elements 6 to 11.
  if (new_count < old_count) clear_range(a, new_count, old_count);
  void* data = nullptr;
  if (new_count > 0) {
    data = std::realloc(a->pvData, new_count * a->cbElements);
    if (!data) return E_OUTOFMEMORY;  // (the shrink case never fails to keep the block)
    // realloc does not zero added bytes; they are zeroed so new elements read as empty.
    if (new_count > old_count)
      std::memset(static_cast<char*>(data) + old_count * a->cbElements, 0, (new_count - old_count) * a->cbElements);
  } else {
    // A new count of 0 frees the block and leaves pvData null, as SafeArrayCreate does for an
    // empty array.
    std::free(a->pvData);
  }
  a->pvData = data;
  // Only the last dimension changes, its lower bound included; the other bounds keep their values.
  a->rgsabound[0] = *last;
  return S_OK;
}

// A null array reports 0 dimensions and an element size of 0.
uint32_t SafeArrayGetDim(const SAFEARRAY* a) { return a ? a->cDims : 0; }
uint32_t SafeArrayGetElemsize(const SAFEARRAY* a) { return a ? a->cbElements : 0; }

HRESULT SafeArrayGetVartype(const SAFEARRAY* a, VARTYPE* vt) {
  if (!a || !vt) return E_INVALIDARG;
  *vt = a->vt;
  return S_OK;
}

// dim counts from 1 in first-first order and maps to rgsabound[cDims - dim]: with two dimensions,
// dim 1 reads rgsabound[1].
HRESULT SafeArrayGetLBound(const SAFEARRAY* a, uint32_t dim, int32_t* out) {
  if (!a || !out) return E_INVALIDARG;
  if (dim < 1 || dim > a->cDims) return DISP_E_BADINDEX;
  *out = a->rgsabound[a->cDims - dim].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(const SAFEARRAY* a, uint32_t dim, int32_t* out) {
  if (!a || !out) return E_INVALIDARG;
  if (dim < 1 || dim > a->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = a->rgsabound[a->cDims - dim];
  *out = static_cast<int32_t>(int64_t(b.lLbound) + int64_t(b.cElements) - 1);
  return S_OK;
}

// index[d] pairs with rgsabound[cDims - 1 - d] because the bounds are reversed. The stride grows
// by each count, so the first index varies fastest. For 3 by 4 with lower bounds 0 and 1, index
// {2,3} gives 2 + (3 - 1) * 3 = 8. No lock is taken, and an empty dimension rejects every index.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* a, const int32_t* index, void** out) {
  if (!a || !index || !out) return E_INVALIDARG;
  uint64_t offset = 0, stride = 1;
  for (uint32_t d = 0; d < a->cDims; ++d) {  // index[d] is dimension d + 1
    const SAFEARRAYBOUND& b = a->rgsabound[a->cDims - 1 - d];
    const int64_t at = int64_t(index[d]) - b.lLbound;
    if (at < 0 || at >= int64_t(b.cElements)) return DISP_E_BADINDEX;
    offset += uint64_t(at) * stride;
    stride *= b.cElements;
  }
  *out = static_cast<char*>(a->pvData) + offset * a->cbElements;
  return S_OK;
}

// For BSTR and interface arrays value is the pointer itself, so its address is passed to
// copy_element and null stores a null element. Every other type needs a non-null address. fresh is
// sized and aligned for a VARIANT.
HRESULT SafeArrayPutElement(SAFEARRAY* a, const int32_t* index, void* value) {
  void* slot;
  if (HRESULT hr = SafeArrayPtrOfIndex(a, index, &slot); failed(hr)) return hr;
  if (a->vt == VT_VARIANT && !value) return E_INVALIDARG;
  const void* src = value;
  if (a->vt == VT_BSTR || a->vt == VT_DISPATCH || a->vt == VT_UNKNOWN) src = &value;
  else if (!value) return E_INVALIDARG;
  // Copy first, so that a failed copy leaves the old element in place.
  alignas(VARIANT) char fresh[sizeof(VARIANT)];
  if (HRESULT hr = copy_element(a->vt, fresh, src, a->cbElements); failed(hr)) return hr;
  // The old element is released only after the copy succeeded, and then the copied bytes replace
  // it.
  clear_element(a->vt, slot, a->cbElements);
  std::memcpy(slot, fresh, a->cbElements);
  return S_OK;
}

// out must own nothing. The index is checked before out, and the caller owns the copy it receives.
HRESULT SafeArrayGetElement(SAFEARRAY* a, const int32_t* index, void* out) {
  void* slot;
  if (HRESULT hr = SafeArrayPtrOfIndex(a, index, &slot); failed(hr)) return hr;
  if (!out) return E_INVALIDARG;
  return copy_element(a->vt, out, slot, a->cbElements);
}

HRESULT SafeArrayLock(SAFEARRAY* a) {
  if (!a) return E_INVALIDARG;
  // Locks nest; each Lock needs its own Unlock before the array can be destroyed or resized.
  ++a->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* a) {
  if (!a) return E_INVALIDARG;
  if (a->cLocks == 0) return E_UNEXPECTED;
  --a->cLocks;
  return S_OK;
}

// A null source succeeds with *out null. Any create failure, an unsupported type included, is
// reported as E_OUTOFMEMORY.
HRESULT SafeArrayCopy(const SAFEARRAY* a, SAFEARRAY** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!a) return S_OK;
  // rgsabound is turned back into first-first order, because SafeArrayCreate reverses its input
  // again.
  std::vector<SAFEARRAYBOUND> first_first(a->rgsabound, a->rgsabound + a->cDims);
  std::reverse(first_first.begin(), first_first.end());
  SAFEARRAY* c = SafeArrayCreate(a->vt, a->cDims, first_first.data());
  if (!c) return E_OUTOFMEMORY;
  const uint64_t n = element_count(a);
  // Both arrays have the same bounds and element size, so a flat copy keeps every index. On
  // failure, destroying the copy frees what was already copied; the remaining slots are still
  // zero.
  for (uint64_t i = 0; i < n; ++i) {
    HRESULT hr = copy_element(a->vt, static_cast<char*>(c->pvData) + i * a->cbElements,
                              static_cast<const char*>(a->pvData) + i * a->cbElements, a->cbElements);
    if (failed(hr)) {
      SafeArrayDestroy(c);
      return hr;
    }
  }
  *out = c;
  return S_OK;
}
}
