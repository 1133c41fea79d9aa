// The operations of the write path, table definition, transactions and saved states,
// as the entry (entry.cc) hands them on: one place that says which routine serves
// which code, and what runs before every operation for them.
#pragma once
#include <cstdint>

#include "drivers/common/drv_dispatch.h"

namespace vel::sql {

class SqlFile;

// True for the codes run_write_op serves: 1, 4, 3, 5, 6, 8, 10, 11, 12, 13, 22, 30, 37,
// 40, 57, 88, 98, 99, 102, 103.
bool is_write_op(int op);
intptr_t run_write_op(SqlFile& f, vel::drv::DrvCall& call);
// Before any operation: rows waiting for array insert are sent, unless the operation
// leaves them waiting (insert_ops.h). 0, or the error of sending them (the operation
// is then not run; a CLOSE still closes).
int before_operation(SqlFile& f, int op);

}  // namespace vel::sql
