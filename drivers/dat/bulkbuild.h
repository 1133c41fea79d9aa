// Writing a key file bottom-up from sorted entries (BUILD and PACK).
//
// Levels are filled left to right, every page with entries-per-page entries (the
// last page of a level with the rest); pages are numbered from 1, leaves first, then
// each level above; page e of a level links to pages e - 1 and e + 1 of its level and
// has page e / entries-per-page of the level above as parent; a branch entry carries
// its child's last value. The level with a single page is the root.
#pragma once
#include <cstdint>
#include <vector>

#include "drivers/dat/keyfile.h"
#include "drivers/dat/status.h"

namespace vel::dat {

// `entries` holds count entries of the key's entry length (record number + value), in
// key order. The key file is rewritten from page 1 on and its header set.
Status write_bottom_up(KeyFile& f, const std::vector<uint8_t>& entries, uint64_t count);

}  // namespace vel::dat
