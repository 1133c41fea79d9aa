/*
 * Moves automation values between variants and the runtime's value stack and keeps the table that
 * stands for interface pointers in program code. ReferenceTable::add turns a dispatch pointer into
 * "`" plus its address in decimal and holds one reference per distinct object; find parses such a
 * text back and returns a pointer only if it is still listed. push_variant uses add when it pushes
 * a dispatch value. store_text_by_ref goes the other way for by-reference parameters: it resolves
 * a reference text through find, or converts the text to the target's type.
 */
#include "ole/stack_value.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "ole/bstr.h"
#include "ole/convert.h"
#include "ole/safearray.h"
#include "runtime/core/stack.h"

namespace vel::ole {

// A null object returns an empty text and leaves the table alone. The linear scan means a second
// add of the same object takes no new reference, so clear releases each listed object exactly
// once.
std::string ReferenceTable::add(IDispatch* object) {
  if (!object) return {};
  bool known = false;
  for (IDispatch* o : objects_) known = known || o == object;
  if (!known) {
    object->AddRef();
    objects_.push_back(object);
  }
  char buf[32];
  // The number is the pointer's own address, so the same object yields the same text every time;
  // for example, the picture event sees the very text that was used to set the property.
  std::snprintf(buf, sizeof buf, "`%" PRIuPTR, reinterpret_cast<uintptr_t>(object));
  return buf;
}

IDispatch* ReferenceTable::find(std::string_view text) const {
  // Texts such as "`" alone, "12" or "`12a" give null. Only the digits after the backtick are
  // accumulated into n.
  if (text.size() < 2 || text.front() != '`') return nullptr;
  uintptr_t n = 0;
  for (char c : text.substr(1)) {
    if (c < '0' || c > '9') return nullptr;
    n = n * 10 + uintptr_t(c - '0');
  }
  // The parsed number is compared only with listed pointers, so a number never handed out, such as
  // "`1", gives null rather than being used as an address.
  for (IDispatch* o : objects_)
    if (reinterpret_cast<uintptr_t>(o) == n) return o;
  return nullptr;
}

void ReferenceTable::clear() {
  // The vector is moved out and then cleared before any Release runs, so code reached from a final
  // Release sees an empty table rather than the one being walked.
  auto gone = std::move(objects_);
  objects_.clear();
  for (IDispatch* o : gone) o->Release();
}

void push_variant(const VARIANT& in, ReferenceTable* refs) {
  VARIANT v;
  VariantInit(&v);
  // VariantCopyInd follows a by-reference variant and makes an owned copy, which is cleared at the
  // end; if the copy fails, a null value is pushed instead.
  if (failed(VariantCopyInd(&v, &in))) {
    push_null();
    return;
  }
  switch (v.vt) {
    case VT_I2: push_long(v.iVal); break;
    case VT_I4: push_long(v.lVal); break;
    case VT_R4: push_real(v.fltVal); break;
    case VT_R8: push_real(v.dblVal); break;
    case VT_BSTR: push_string(bstr_to_ansi(v.bstrVal)); break;
    case VT_BOOL: push_bool(v.boolVal != 0); break;
    case VT_DISPATCH:
      // Without a table or with a null pointer there is nothing to name, so null is pushed. The
      // table takes its own reference, so clearing the local copy below does not free the object.
      if (refs && v.pdispVal) push_string(refs->add(v.pdispVal));
      else push_null();
      break;
    default: {
      std::string text;
      if (variant_to_text(v, &text)) push_string(text);
      else push_null();
    }
  }
  VariantClear(&v);
}

namespace {

// The interface pointer a reference text names, with a reference for the slot.
bool store_interface(IUnknown** slot, std::string_view text, const ReferenceTable* refs, bool as_unknown) {
  IDispatch* object = refs ? refs->find(text) : nullptr;
  if (!object) return false;
  IUnknown* fresh = nullptr;
  // For an IUnknown slot, QueryInterface both gives the right interface and adds the slot's
  // reference; a dispatch slot takes the listed pointer with an explicit AddRef.
  if (as_unknown) {
    void* p = nullptr;
    if (failed(object->QueryInterface(IID_IUnknown, &p))) return false;
    fresh = static_cast<IUnknown*>(p);
  } else {
    object->AddRef();
    fresh = object;
  }
  // The old pointer is released only after the new reference is taken, so storing an object into a
  // slot that already holds it never drops it to zero.
  if (*slot) (*slot)->Release();
  *slot = fresh;
  return true;
}

}  // namespace

bool store_text_by_ref(const VARIANT& target, std::string_view text, const ReferenceTable* refs) {
  // Arrays, values that are not by reference and null targets are refused before anything is
  // allocated.
  if (!(target.vt & VT_BYREF) || !target.byref || (target.vt & VT_ARRAY)) return false;
  const VARTYPE base = target.vt & VT_TYPEMASK;
  if (base == VT_DISPATCH) return store_interface(reinterpret_cast<IUnknown**>(target.ppdispVal), text, refs, false);
  if (base == VT_UNKNOWN) return store_interface(target.ppunkVal, text, refs, true);
  VARIANT src;
  VariantInit(&src);
  src.vt = VT_BSTR;
  src.bstrVal = bstr_from_ansi(text);
  // When the text cannot be made into a BSTR, false is returned and the target is untouched.
  if (!src.bstrVal) return false;
  bool stored = false;
  if (base == VT_VARIANT) {
    // The target variant is cleared first. The BSTR is then moved in, and src is marked empty so
    // that the VariantClear at the end does not free a string the target now owns.
    stored = succeeded(VariantClear(target.pvarVal));
    if (stored) *target.pvarVal = src, src.vt = VT_EMPTY;  // taken over
  } else if (base == VT_BSTR) {
    // The old string is freed, and the new one is handed over rather than copied.
    SysFreeString(*target.pbstrVal);
    *target.pbstrVal = src.bstrVal;
    src.vt = VT_EMPTY;
    stored = true;
  } else if (element_size(base) != 0) {
    VARIANT converted;
    VariantInit(&converted);
    if (succeeded(VariantChangeType(&converted, &src, 0, base))) {
      std::memcpy(target.byref, &converted.llVal, element_size(base));
      stored = true;
    }
  }
  VariantClear(&src);
  return stored;
}

}  // namespace vel::ole
