// The automation classes this library brings with it, registered in the process
// by their factory names the first time a factory is looked up.
//
//   "Vel.Counter"  (ProgID Vel.Counter.1, CLSID {6B1E2A40-5C3D-4E7F-9A21-0C4D5E6F7A81}):
//                  a counter control, see counter.h.
#pragma once

namespace vel::ole {

// Idempotent and thread-safe.
void register_builtin_classes();

}  // namespace vel::ole
