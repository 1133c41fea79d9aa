/*
 * Implements the program-code SAFEARRAY class as exported functions taking the object pointer. The
 * array lives in the object's variant with vt VT_ARRAY plus the element type; CREATE and CREATE2
 * replace it, and the destructor clears it. Values cross the runtime value stack: put pops one
 * value, converts it to the element type and stores a copy, while get pushes exactly one value.
 * VMT$SAFEARRAY lists the functions in slot order, and TYPE$SAFEARRAY pairs it with the class name
 * and object size.
 */
#include "ole/safearray_class.h"

#include <vector>

#include "ole/bstr.h"
#include "ole/safearray.h"
#include "ole/stack_value.h"
#include "runtime/core/stack.h"

using namespace vel::ole;

namespace {

// Null unless there is an object whose variant carries the VT_ARRAY flag.
SAFEARRAY* array_of(const SafeArrayObject* self) {
  return self && (self->v.vt & VT_ARRAY) ? self->v.parray : nullptr;
}

// The old variant is cleared first, so the old array is gone even when the new one cannot be made.
// The object is then left without an array.
int32_t make(SafeArrayObject* self, VARTYPE vt, const std::vector<SAFEARRAYBOUND>& bounds) {
  if (!self) return 0;
  VariantClear(&self->v);
  for (const SAFEARRAYBOUND& b : bounds)
    if (static_cast<int32_t>(b.cElements) < 0) return 0;  // a negative count
  SAFEARRAY* a = SafeArrayCreate(vt, static_cast<uint32_t>(bounds.size()), bounds.data());
  if (!a) return 0;
  self->v.vt = VT_ARRAY | vt;
  self->v.parray = a;
  return 1;
}

// The popped program value as a variant of its own type.
VARIANT pop_value() {
  // A Long that fits in 32 bits becomes VT_I4; for example 3000000000 becomes VT_I8. Text becomes
  // a new BSTR owned by the variant. Any other kind is popped and dropped, leaving an empty value.
  // The caller must clear the result.
  VARIANT v;
  VariantInit(&v);
  switch (vel::top_kind()) {
    case vel::StackKind::Long: {
      const int64_t n = vel::pop_long();
      if (n >= INT32_MIN && n <= INT32_MAX) v.vt = VT_I4, v.lVal = static_cast<int32_t>(n);
      else v.vt = VT_I8, v.llVal = n;
      break;
    }
    case vel::StackKind::Real: v.vt = VT_R8, v.dblVal = vel::pop_real(); break;
    case vel::StackKind::Text: v.vt = VT_BSTR, v.bstrVal = bstr_from_ansi(vel::pop_string()); break;
    default: vel::pop_string(); break;  // null: an empty value
  }
  return v;
}

int32_t put(SafeArrayObject* self, const int32_t* index) {
  // The value is popped before anything is checked, so exactly one stack value is consumed even
  // without an array.
  VARIANT value = pop_value();
  SAFEARRAY* a = array_of(self);
  int32_t stored = 0;
  if (a) {
    VARIANT converted;
    VariantInit(&converted);
    // A variant array keeps the value's own type through a deep copy; any other array converts to
    // its element type, and a failed conversion stores nothing.
    HRESULT hr = a->vt == VT_VARIANT ? VariantCopy(&converted, &value) : VariantChangeType(&converted, &value, 0, a->vt);
    if (succeeded(hr)) {
      // SafeArrayPutElement takes the pointer itself for BSTR and interface arrays, which is read
      // from the variant's union through byref. For a VT_VARIANT array it takes the variant's
      // address, and for any other type the address of the union's payload.
      void* p = a->vt == VT_VARIANT ? static_cast<void*>(&converted)
                : (a->vt == VT_BSTR || a->vt == VT_DISPATCH || a->vt == VT_UNKNOWN) ? converted.byref
                                                                                    : static_cast<void*>(&converted.llVal);
      stored = succeeded(SafeArrayPutElement(a, index, p)) ? 1 : 0;
    }
    // The array holds its own copy after the put, so both temporaries are cleared whether or not
    // it succeeded.
    VariantClear(&converted);
  }
  VariantClear(&value);
  return stored;
}

void get(SafeArrayObject* self, const int32_t* index) {
  SAFEARRAY* a = array_of(self);
  void* slot = nullptr;
  // Without an array or for a bad index an empty text is pushed, so the caller always gets exactly
  // one value.
  if (!a || failed(SafeArrayPtrOfIndex(a, index, &slot))) {
    vel::push_string("");
    return;
  }
  VARIANT element;
  VariantInit(&element);
  if (a->vt == VT_VARIANT) {
    push_variant(*static_cast<VARIANT*>(slot), nullptr);
    return;
  }
  // The element is wrapped as a by-reference variant pointing into the array. push_variant reads
  // it in place, and nothing is copied or needs clearing.
  element.vt = static_cast<VARTYPE>(a->vt | VT_BYREF);
  element.byref = slot;
  push_variant(element, nullptr);
}

}  // namespace

extern "C" {

void SAFEARRAY$CONSTRUCT(SafeArrayObject* self) {
  if (self) VariantInit(&self->v);
}

void SAFEARRAY$DESTRUCT(SafeArrayObject* self) {
  // Clearing the variant destroys the array and every value it owns.
  if (self) VariantClear(&self->v);
}

int32_t SAFEARRAY$CREATE(SafeArrayObject* self, int16_t vt, int32_t count, int32_t lower) {
  return make(self, static_cast<VARTYPE>(vt), {{static_cast<uint32_t>(count), lower}});
}

int32_t SAFEARRAY$CREATE2(SafeArrayObject* self, int16_t vt, int32_t count1, int32_t lower1, int32_t count2,
                          int32_t lower2) {
  // The bounds are in first-first order, as SafeArrayCreate expects: count1 and lower1 describe
  // the first dimension.
  return make(self, static_cast<VARTYPE>(vt),
              {{static_cast<uint32_t>(count1), lower1}, {static_cast<uint32_t>(count2), lower2}});
}

int32_t SAFEARRAY$RESIZE(SafeArrayObject* self, int32_t count, int32_t lower) {
  SAFEARRAY* a = array_of(self);
  // A negative count is rejected before the unsigned cast. The call changes the last dimension,
  // which is the second one of a two-dimensional array, and it fails on a locked array.
  if (!a || count < 0) return 0;
  const SAFEARRAYBOUND b{static_cast<uint32_t>(count), lower};
  return succeeded(SafeArrayRedim(a, &b)) ? 1 : 0;
}

void SAFEARRAY$CLEAR(SafeArrayObject* self) {
  SAFEARRAY* a = array_of(self);
  if (!a) return;
  // rgsabound is reversed back to first-first order for SafeArrayCreate. The new array is made
  // before the old one is destroyed, so a failed allocation leaves the old elements in place.
  std::vector<SAFEARRAYBOUND> bounds(a->rgsabound, a->rgsabound + a->cDims);
  std::vector<SAFEARRAYBOUND> first_first(bounds.rbegin(), bounds.rend());
  SAFEARRAY* fresh = SafeArrayCreate(a->vt, a->cDims, first_first.data());
  if (!fresh) return;  // no memory: the old elements stay
  SafeArrayDestroy(a);
  self->v.parray = fresh;
}

// Masks off VT_ARRAY to give the element type; without an array the result is 0.
int32_t SAFEARRAY$TYPE(SafeArrayObject* self) { return array_of(self) ? self->v.vt & VT_TYPEMASK : 0; }
int32_t SAFEARRAY$DIMENSIONS(SafeArrayObject* self) {
  return static_cast<int32_t>(SafeArrayGetDim(array_of(self)));
}

int32_t SAFEARRAY$LOWERBOUND(SafeArrayObject* self, int32_t dim) {
  int32_t b = 0;
  // dim must be positive before the unsigned cast. Every failure returns 0, which looks the same
  // as a real bound of 0.
  return dim > 0 && succeeded(SafeArrayGetLBound(array_of(self), static_cast<uint32_t>(dim), &b)) ? b : 0;
}

int32_t SAFEARRAY$UPPERBOUND(SafeArrayObject* self, int32_t dim) {
  int32_t b = 0;
  return dim > 0 && succeeded(SafeArrayGetUBound(array_of(self), static_cast<uint32_t>(dim), &b)) ? b : 0;
}

int32_t SAFEARRAY$PUT(SafeArrayObject* self, int32_t index) {
  SAFEARRAY* a = array_of(self);
  // A wrong index count still pops the value, so the stack stays balanced.
  if (a && a->cDims != 1) {
    vel::pop_string();
    return 0;
  }
  return put(self, &index);
}

int32_t SAFEARRAY$PUT2(SafeArrayObject* self, int32_t index1, int32_t index2) {
  SAFEARRAY* a = array_of(self);
  if (a && a->cDims != 2) {
    vel::pop_string();
    return 0;
  }
  const int32_t index[] = {index1, index2};
  return put(self, index);
}

void SAFEARRAY$GET(SafeArrayObject* self, int32_t index) {
  SAFEARRAY* a = array_of(self);
  // A wrong index count still pushes one value: an empty text.
  if (a && a->cDims != 1) return vel::push_string("");
  get(self, &index);
}

void SAFEARRAY$GET2(SafeArrayObject* self, int32_t index1, int32_t index2) {
  SAFEARRAY* a = array_of(self);
  if (a && a->cDims != 2) return vel::push_string("");
  const int32_t index[] = {index1, index2};
  get(self, index);
}

// Each entry's position in the table is its method slot. The entries are cast to untyped pointers,
// so functions of different signatures share one array.
const void* const VMT$SAFEARRAY[] = {
    reinterpret_cast<const void*>(&SAFEARRAY$CONSTRUCT),  reinterpret_cast<const void*>(&SAFEARRAY$DESTRUCT),
    reinterpret_cast<const void*>(&SAFEARRAY$CREATE),     reinterpret_cast<const void*>(&SAFEARRAY$CREATE2),
    reinterpret_cast<const void*>(&SAFEARRAY$RESIZE),     reinterpret_cast<const void*>(&SAFEARRAY$CLEAR),
    reinterpret_cast<const void*>(&SAFEARRAY$TYPE),       reinterpret_cast<const void*>(&SAFEARRAY$DIMENSIONS),
    reinterpret_cast<const void*>(&SAFEARRAY$LOWERBOUND), reinterpret_cast<const void*>(&SAFEARRAY$UPPERBOUND),
    reinterpret_cast<const void*>(&SAFEARRAY$PUT),        reinterpret_cast<const void*>(&SAFEARRAY$PUT2),
    reinterpret_cast<const void*>(&SAFEARRAY$GET),        reinterpret_cast<const void*>(&SAFEARRAY$GET2),
};
const void* const* const VMTP$SAFEARRAY = VMT$SAFEARRAY;
// The object size is that of SafeArrayObject: the table pointer followed by the variant.
const ClassType TYPE$SAFEARRAY{"SAFEARRAY", sizeof(SafeArrayObject), VMT$SAFEARRAY};
}
