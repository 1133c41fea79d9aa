// Deferred building: how VelDAT hands a long BUILD or PACK to the runtime's window
// layer, and how it reports progress.
//
// A program marks a file with property 29446 (value v; 0 clears the mark). Then BUILD
// of the file (3), of a key (6), of a dynamic index (5) and PACK (26) do not run when
// called: the driver keeps the operation with its arguments, returns 0 and calls the
// post hook with the file's control block. The runtime answers by posting message
// 0xB020 to its active window; the window's handler calls operation 84, which runs the
// kept operation, reports its outcome as that operation would, and clears the mark.
// Without a post hook the operation simply waits for the next 84.
//
// While an operation started by 84 runs, the driver calls the progress hook with event
// 0xA240 while PACK copies the slots and 0xA242 while the keys are built, each time the
// work done passes another step of 101 - min(v, 100) percent (v below 1 counts as 1),
// and once more at 100. A hook that returns 0 cancels: the operation ends with 93 and
// the files stay as they were. Once PACK has replaced the data file its keys must be
// built, so from then on a cancel is not heeded.
//
// The hooks are process-wide and are set by the runtime (found by name in
// libVelDAT.so); both may be null. They are called on the thread that runs the
// operation, outside any lock of the driver.
#pragma once
#include <cstdint>

#include "drivers/common/drv.h"

extern "C" {

enum : int32_t {
  kV21DeferredMessage = 0xB020,  // posted to the active window; lParam the control block
  kV21PackProgress = 0xA240,     // PACK copying its slots
  kV21BuildProgress = 0xA242,    // BUILD (and PACK's keys)
};

typedef void (*V21DeferredPost)(Drv_FCB* file);
typedef int32_t (*V21DeferredProgress)(Drv_FCB* file, int32_t event, int32_t percent);

// Sets the hooks (null: none); returns nothing and may be called at any time.
void V21$SetDeferredHooks(V21DeferredPost post, V21DeferredProgress progress);

}  // extern "C"
