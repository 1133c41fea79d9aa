// The read operations of a table: SET, NEXT, PREVIOUS, SKIP, GET by key, RECORDS,
// BYTES, RECORDS in a key and BUFFER. Each returns 0 or an error number (33 when a
// walk passes its last or first row or a GET finds nothing).
//
// A walk keeps one result set open between calls, so that it costs one fetch per row
// (or per block with BUFFER). SET only records the order and the start; the first NEXT
// or PREVIOUS builds and runs the statement. A step in the direction of the open
// result set fetches on; a change of direction (or a step with no result set open)
// runs a new statement from the current row's key values, inclusive, and passes over
// the current row when it comes first, so that NEXT after PREVIOUS returns the row
// after the current one.
#pragma once
#include "drivers/common/drv.h"

namespace vel::sql {

class SqlFile;

int op_set(SqlFile& f, int op, Drv_ARG* arg);        // 41, 42, 44, 45
int op_step(SqlFile& f, int direction);              // 24 NEXT, 31 PREVIOUS
int op_skip(SqlFile& f, Drv_ARG* arg);               // 49
int op_get_key(SqlFile& f, Drv_ARG* arg);            // 15
int op_records(SqlFile& f, int op, Drv_ARG* arg);    // 32, 33, 52, 95
int op_buffer(SqlFile& f, Drv_ARG* arg);             // 80

// Starts a walk in key `key` (0: the primary order) from the record's current key
// values, inclusive (SET from key value, RESET).
void start_walk_at_record(SqlFile& f, int key);
// Reads the row with the key's values taken from a record copy by the equality
// condition: 0, 33 when there is none, or an error number.
int get_by_key(SqlFile& f, int key_number, const char* record, const int32_t* nulls);
// Runs the walk's statement again from its current row (ReadState::current),
// inclusive, in `direction`, and reads the first row it gives into the record: the
// replay of a saved state. 0, 33 when no row is there, or an error number.
int replay_walk(SqlFile& f, int direction);

}  // namespace vel::sql
