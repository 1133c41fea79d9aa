// Automation variants: a 16-byte tagged value (type code, three reserved words, and
// 8 bytes of value) that carries every argument, result and element of automation.
//
// The type codes are the usual automation numbers (VT_I4 is 3, VT_BSTR 8, ...);
// VT_BYREF marks a variant that points at its value elsewhere, VT_ARRAY one that
// holds a SAFEARRAY. A variant owns what it holds (a BSTR, an array, a reference
// on an interface) unless it is by reference; VariantClear frees it.
#pragma once
#include <cstdint>

#include "ole/com.h"

namespace vel::ole {

struct SAFEARRAY;
class IDispatch;

using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using SCODE = int32_t;
using DATE = double;  // days since 30 December 1899, time of day as the fraction

// Currency: a 64-bit integer of ten-thousandths.
struct CY {
  int64_t int64;
};

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum : VARTYPE {
  VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R4 = 4, VT_R8 = 5, VT_CY = 6,
  VT_DATE = 7, VT_BSTR = 8, VT_DISPATCH = 9, VT_ERROR = 10, VT_BOOL = 11, VT_VARIANT = 12,
  VT_UNKNOWN = 13, VT_DECIMAL = 14, VT_I1 = 16, VT_UI1 = 17, VT_UI2 = 18, VT_UI4 = 19,
  VT_I8 = 20, VT_UI8 = 21, VT_INT = 22, VT_UINT = 23,
  VT_ARRAY = 0x2000, VT_BYREF = 0x4000, VT_TYPEMASK = 0x0FFF,
};

struct VARIANT;

struct VARIANT {
  VARTYPE vt;
  uint16_t wReserved1, wReserved2, wReserved3;
  union {
    int64_t llVal;
    uint64_t ullVal;
    int32_t lVal;
    uint32_t ulVal;
    int16_t iVal;
    uint16_t uiVal;
    int8_t cVal;
    uint8_t bVal;
    int32_t intVal;
    uint32_t uintVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    CY cyVal;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    int64_t* pllVal;
    int32_t* plVal;
    int16_t* piVal;
    int8_t* pcVal;
    uint8_t* pbVal;
    float* pfltVal;
    double* pdblVal;
    VARIANT_BOOL* pboolVal;
    SCODE* pscode;
    CY* pcyVal;
    DATE* pdate;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    void* byref;
  };
};
static_assert(sizeof(VARIANT) == 16, "a variant is 16 bytes");
using VARIANTARG = VARIANT;

// The arguments of one dispatch call: rgvarg holds them LAST FIRST (rgvarg[0] is
// the last argument), as automation stores them.
struct DISPPARAMS {
  VARIANTARG* rgvarg = nullptr;
  DISPID* rgdispidNamedArgs = nullptr;
  uint32_t cArgs = 0;
  uint32_t cNamedArgs = 0;
};

// Flags of VariantChangeType.
constexpr uint16_t VARIANT_NOVALUEPROP = 0x1;

// A variant's value as a readable text, for messages and traces ("VT_I4 42").
const char* vartype_name(VARTYPE vt);

}  // namespace vel::ole

extern "C" {
void VariantInit(vel::ole::VARIANT* v);
// Frees what the variant owns and leaves it VT_EMPTY. DISP_E_BADVARTYPE (variant
// untouched) for a type code this layer does not know.
vel::ole::HRESULT VariantClear(vel::ole::VARIANT* v);
// A deep copy: a new BSTR, a new array, one more reference on an interface. A by-
// reference source is copied as it is (still by reference).
vel::ole::HRESULT VariantCopy(vel::ole::VARIANT* dest, const vel::ole::VARIANT* src);
// As VariantCopy, but a by-reference source is followed and its value copied.
vel::ole::HRESULT VariantCopyInd(vel::ole::VARIANT* dest, const vel::ole::VARIANT* src);
// Converts src into dest (they may be the same variant) to type vt; see convert.h.
vel::ole::HRESULT VariantChangeType(vel::ole::VARIANT* dest, const vel::ole::VARIANT* src,
                                    uint16_t flags, vel::ole::VARTYPE vt);
}
