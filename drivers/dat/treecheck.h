// A full consistency check of one key tree: what `datutil check` and the tests use.
//
// Walks every level from the root and checks: entry counts within a page's room,
// ascending order (value, then record number) across each level, each branch entry's
// value equal to its child's last value, parent links, the previous/next links of
// every level, the depth, the last leaf, the first and last record numbers, the entry
// count, and that every page from 1 to the page count is either in the tree or on the
// free chain (exactly once). Page numbers out of range and loops are reported, never
// followed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/dat/keyfile.h"

namespace vel::dat {

struct TreeEntry {
  std::string value;
  uint32_t recno;
};

// Problems found, as readable lines; empty when the tree is sound. When `entries` is
// given it receives the leaf entries in key order.
std::vector<std::string> check_tree(KeyFile& f, std::vector<TreeEntry>* entries = nullptr);

}  // namespace vel::dat
