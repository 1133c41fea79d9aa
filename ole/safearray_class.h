// SAFEARRAY, the program-code class over an automation safe array.
//
// The object is the class header (its method table) followed by one variant whose
// type is VT_ARRAY plus the element type while the object holds an array. Every
// method but the constructors does nothing (or returns 0) without an array.
// Values travel on the runtime's value stack: PUT pops the value to store, GET
// pushes the element (as OcxGetParam pushes parameters; interface elements, which
// program code cannot hold here, push a null value).
// Indices and dimensions are those of the array (dimensions from 1).
#pragma once
#include <cstdint>

#include "ole/variant.h"

namespace vel::ole {

struct SafeArrayObject {
  const void* vmt = nullptr;
  VARIANT v;
};

// The class's type descriptor and method table, exported as TYPE$SAFEARRAY,
// VMT$SAFEARRAY and VMTP$SAFEARRAY.
struct ClassType {
  const char* name;
  uint32_t object_size;
  const void* const* vmt;
};

}  // namespace vel::ole

extern "C" {
extern const vel::ole::ClassType TYPE$SAFEARRAY;
extern const void* const VMT$SAFEARRAY[];
extern const void* const* const VMTP$SAFEARRAY;

void SAFEARRAY$CONSTRUCT(vel::ole::SafeArrayObject* self);
void SAFEARRAY$DESTRUCT(vel::ole::SafeArrayObject* self);
// One dimension of `count` elements from `lower`; 1 when made (the old array is
// freed in any case), 0 for a type an array cannot hold.
int32_t SAFEARRAY$CREATE(vel::ole::SafeArrayObject* self, int16_t vt, int32_t count, int32_t lower);
int32_t SAFEARRAY$CREATE2(vel::ole::SafeArrayObject* self, int16_t vt, int32_t count1, int32_t lower1,
                          int32_t count2, int32_t lower2);
// The last dimension's count and lower bound; 1 when done.
int32_t SAFEARRAY$RESIZE(vel::ole::SafeArrayObject* self, int32_t count, int32_t lower);
// Every element empty again, the shape kept.
void SAFEARRAY$CLEAR(vel::ole::SafeArrayObject* self);
int32_t SAFEARRAY$TYPE(vel::ole::SafeArrayObject* self);
int32_t SAFEARRAY$DIMENSIONS(vel::ole::SafeArrayObject* self);
int32_t SAFEARRAY$LOWERBOUND(vel::ole::SafeArrayObject* self, int32_t dim);
int32_t SAFEARRAY$UPPERBOUND(vel::ole::SafeArrayObject* self, int32_t dim);
// Pops the value and stores it converted to the element type (a VT_VARIANT array
// keeps the value's own type); 1 when stored, 0 for a bad index or a value that
// does not convert (element unchanged).
int32_t SAFEARRAY$PUT(vel::ole::SafeArrayObject* self, int32_t index);
int32_t SAFEARRAY$PUT2(vel::ole::SafeArrayObject* self, int32_t index1, int32_t index2);
// Pushes the element; an empty text without an array or for a bad index.
void SAFEARRAY$GET(vel::ole::SafeArrayObject* self, int32_t index);
void SAFEARRAY$GET2(vel::ole::SafeArrayObject* self, int32_t index1, int32_t index2);
}
