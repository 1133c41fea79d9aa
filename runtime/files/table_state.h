// A table's read state as the runtime remembers it (internal to runtime/files), and
// the saved states behind Vel$FILE_GETSTATE, Vel$FILE_RESTORESTATE and
// Vel$FILE_FREESTATE (file_statements.h).
//
// Every table instance remembers the statement that started its walk (a SET form or
// a RESET, with what it needs to run again) and the direction of its last NEXT,
// PREVIOUS or SKIP. A saved state holds that, the current record's position in the
// walk's order, and copies of the record buffer, the NULL indicators and the memos.
//
// Restoring uses the driver's own saved state (operations 98, 99, 102) when the
// driver's operation list names 98. Otherwise, or when the driver's handle was lost
// (the file was closed meanwhile), the runtime replays the walk:
//   - nothing read since the SET or RESET: that statement runs again (a SET from the
//     buffer's key value with the key value it had then);
//   - after NEXT, PREVIOUS or SKIP: RESET to the saved position, then NEXT (PREVIOUS
//     when the walk went backwards) reads the saved record again, and the position
//     reached is compared with the saved one: 35 when they differ (the record was
//     deleted or its key changed); the walk then stands on the record that was read,
//     and the buffer holds that record, not the saved copy, so that a PUT cannot
//     write the saved values over another record;
//   - a walk of pass-through SQL results cannot be replayed: 80.
// On success the buffers are put back as saved and the walk goes on from the saved
// record in the saved direction.
#pragma once
#include <cstdint>
#include <string>

#include "drivers/common/drv.h"

namespace vel::files {

class TableInstance;

struct SeqMemory {
  int32_t set_op = 0;  // 0 no walk; 41-47 a SET form, 63 or 64 a RESET; -1 a walk that
                       // cannot be replayed (pass-through SQL)
  int32_t key = 0;     // the statement's key
  int32_t number = 0;  // its record or entry number
  int32_t step = 0;    // 0 nothing read since; 1 last read forwards, -1 backwards
  std::string arg;     // RESET: the position; SET from a key value: the record then

  // The key whose order the walk follows, 0 for table order.
  int walk_key() const;
};

void note_sequence_start(SeqMemory& m, const Drv_FCB& f, int op, const Drv_ARG& a);

// Notes a statement that succeeded. On the road of every statement, so the
// sequential reads cost one store.
inline void note_sequence(SeqMemory& m, const Drv_FCB& f, int op, const Drv_ARG& a) {
  switch (op) {
    case 24: m.step = 1; return;
    case 31: m.step = -1; return;
    case 49: if (a.value) m.step = a.value > 0 ? 1 : -1; return;
    case 7: case 25: case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 48:
    case 63: case 64: case 71:
      note_sequence_start(m, f, op, a);
      return;
    default: return;
  }
}

// Frees the driver's handles of the instance's saved states (before CLOSE and
// before the driver releases the file); the states fall back to replaying.
void release_driver_states(TableInstance& in);

}  // namespace vel::files
