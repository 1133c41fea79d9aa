// The operations of VelDAT, grouped by what they act on. Each takes the call and the
// file's DatFile and returns the operation's value (errors go to the thread's error
// state through report()).
#pragma once
#include <cstdint>

#include "drivers/common/drv_dispatch.h"
#include "drivers/dat/driver/dat_file.h"

extern "C" DrvReg V21$DrvReg;

namespace vel::dat {

using vel::drv::DrvCall;

// The driver's description for the dispatcher.
const vel::drv::DrvDriver* driver();

// Sets the error of a failed status for the file (the file as error file, the detail
// as file error text) and returns `value`.
intptr_t report(DrvCall& c, const Status& st, intptr_t value = 0);
// The stored key of the call's 1-based declared key, or -1 (error 46 set).
int stored_key_of(DrvCall& c, DatFile& f);

// Files (ops_file.cc).
intptr_t op_open(DrvCall& c, DatFile& f);
intptr_t op_create(DrvCall& c, DatFile& f);
intptr_t op_close(DrvCall& c, DatFile& f);
intptr_t op_remove(DrvCall& c, DatFile& f);
intptr_t op_rename(DrvCall& c, DatFile& f);
intptr_t op_copy(DrvCall& c, DatFile& f);
intptr_t op_empty(DrvCall& c, DatFile& f);
intptr_t op_build(DrvCall& c, DatFile& f);  // 3, 5, 6, 26 and 84 (ops_build.cc)
intptr_t op_counts(DrvCall& c, DatFile& f);  // 32, 33, 52, 95
intptr_t op_name(DrvCall& c, DatFile& f);
intptr_t op_write_policy(DrvCall& c, DatFile& f);  // 29, 56
intptr_t op_lock(DrvCall& c, DatFile& f);    // 20, 21, 50
intptr_t op_transaction(DrvCall& c, DatFile& f);  // 8, 22, 40

// Reading (ops_read.cc).
intptr_t op_set(DrvCall& c, DatFile& f);     // 41 to 47, 63, 64
intptr_t op_sequential(DrvCall& c, DatFile& f);  // 24, 31, 49
intptr_t op_get(DrvCall& c, DatFile& f);     // 15, 16, 17, 66, 67
intptr_t op_position(DrvCall& c, DatFile& f);  // 27, 28, 61, 62, 73
intptr_t op_bof_eof(DrvCall& c, DatFile& f);  // 2, 14
intptr_t op_state(DrvCall& c, DatFile& f);   // 98, 99, 102

// Writing (ops_write.cc).
intptr_t op_write(DrvCall& c, DatFile& f);   // 1, 4, 11, 30, 51, 54, 55, 59
intptr_t op_duplicate(DrvCall& c, DatFile& f);  // 12, 57
intptr_t op_hold(DrvCall& c, DatFile& f);    // 18, 19, 36, 58, 65
intptr_t op_clear(DrvCall& c, DatFile& f);   // 82

// Commands and properties (ops_props.cc).
intptr_t op_send(DrvCall& c, DatFile& f);
intptr_t op_property_write(DrvCall& c, DatFile& f);
intptr_t op_property_read(DrvCall& c, DatFile& f);

// No current record, no sequence, no held record (ops_file.cc).
void forget_position(DatFile& f);
// Frees the saved read states (98) of the file (ops_read.cc).
void free_saved_states(DatFile& f);

// Shared helpers of the reading and writing operations (ops_read.cc).
// Reads record `recno` into the record buffer and memo buffers, honouring ignore
// status, holding, watch and NOMEMO; makes it the current record. `missing` is the
// error for a deleted slot (33 in a sequence, 35 for GET).
Status read_record(DatFile& f, uint32_t recno, int missing);
// Makes the current record's memo CRCs those of the memo buffers.
void note_memo_crcs(DatFile& f);
// The memo buffer of the file's memo (null without one).
char* memo_buffer(DatFile& f);
DatMemoExt* memo_ext(DatFile& f);

}  // namespace vel::dat
