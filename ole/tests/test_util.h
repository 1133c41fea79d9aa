// Helpers shared by the automation-layer tests.
#pragma once
#include <string>

#include "ole/bstr.h"
#include "ole/variant.h"

namespace vel::ole::testing {

// Owns a variant for the length of a test.
struct Var {
  VARIANT v;
  Var() { VariantInit(&v); }
  ~Var() { VariantClear(&v); }
  Var(const Var&) = delete;
  Var& operator=(const Var&) = delete;
  VARIANT* operator&() { return &v; }
};

inline void set_text(VARIANT* v, const std::string& text) {
  VariantClear(v);
  v->vt = VT_BSTR;
  v->bstrVal = bstr_from_ansi(text);
}

inline void set_i4(VARIANT* v, int32_t n) {
  VariantClear(v);
  v->vt = VT_I4;
  v->lVal = n;
}

}  // namespace vel::ole::testing
