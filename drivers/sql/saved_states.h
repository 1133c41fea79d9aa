// Saved states of a file's walk (operations 98, 99 and 102).
//
// SAVE (98) keeps the file's read state: the order and how the walk started, the
// direction of its open result set, the SKIP count and the current row (the read copy
// PUT compares against), under a handle given back in the argument's value. Handles
// are numbers, unique in the process, never addresses: one that no state has any more
// is 78, one of another file 47.
// RESTORE (99) brings the walk back: when nothing was read since the SET or RESET,
// that start again; otherwise the walk's last sequential statement runs again from
// the saved row, inclusive, in the saved direction, and the row it reaches first is
// compared with the saved one by its key values: the same row, and the walk goes on
// after it (the saved row stays the read copy, so that a PUT writes only what the
// program changed); another row (the saved one was deleted or its key changed) is 35,
// and the walk then stands on the row it reached, which is in the record. A walk of
// custom SQL results cannot be replayed: 80. (The runtime puts the record buffer, the
// NULL indicators and the memos back itself on success.)
// FREE (102) drops a state. A file's states go with its driver state.
#pragma once
#include "drivers/common/drv.h"

namespace vel::sql {

class SqlFile;

int op_save_state(SqlFile& f, Drv_ARG* arg);     // 98
int op_restore_state(SqlFile& f, Drv_ARG* arg);  // 99
int op_free_state(SqlFile& f, Drv_ARG* arg);     // 102
void drop_saved_states(const SqlFile& f);

}  // namespace vel::sql
