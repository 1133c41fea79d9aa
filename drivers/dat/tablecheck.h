// A full check of an open table: the header against the slots, the deleted-slot
// chain, every maintained key against the records (treecheck.h for the tree itself),
// and every memo chain. What `datutil check` prints and the tests assert.
#pragma once
#include <string>
#include <vector>

#include "drivers/dat/table.h"

namespace vel::dat {

// Problems found, as readable lines; empty when the table is sound.
std::vector<std::string> check_table(Table& t);

}  // namespace vel::dat
