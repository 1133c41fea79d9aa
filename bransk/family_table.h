// How the family's SQL tables start their declarations (internal to bransk): the
// driver "MSSQL", the owner string from CON at each OPEN, CREATE and REMOVE, and one
// instance per runtime thread.
#pragma once
#include <cstddef>
#include <string_view>

#include "runtime/files/table_decl.h"

namespace bransk {

vel::files::TableBuilder family_table(std::string_view label, std::string_view prefix,
                                      size_t record_size);

}  // namespace bransk
