// Clearing one field of a record buffer (internal to runtime/files; Vel$CLEAR in
// drv_services.h clears a whole record with it).
#pragma once
#include "drivers/common/drv.h"

namespace vel::files {

// Every element of field `f` in `record`: how 0 cleared (numbers 0, STRING blank,
// CSTRING and PSTRING empty), 1 the type's highest value, -1 its lowest. GROUPs,
// memos and blobs are left alone.
void clear_field_value(const Drv_FLD& f, char* record, int how);

}  // namespace vel::files
