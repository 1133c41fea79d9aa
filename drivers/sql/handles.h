// Operation 103: handles related to a file (the runtime registers, for instance, the
// objects that show a file's rows), kept in one process-wide list per file.
//
// The argument's value is the handle; a number of 1 removes it instead of adding it.
// Adding a handle twice keeps it once; removing one that is not there changes
// nothing. A file's list goes with its driver state.
#pragma once
#include <cstdint>
#include <vector>

#include "drivers/common/drv.h"

namespace vel::sql {

int op_register_handle(const Drv_FCB* file, Drv_ARG* arg);
// The handles registered with the file, in the order they came.
std::vector<intptr_t> registered_handles(const Drv_FCB* file);
void drop_registered_handles(const Drv_FCB* file);

}  // namespace vel::sql
