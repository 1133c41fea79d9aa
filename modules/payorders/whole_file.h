// Writing a file so that its name never holds half of it.
//
// The bytes go to a new temporary file beside the target (same folder, so the
// rename cannot cross file systems), are flushed to the disk, and the temporary file
// is then renamed over the target in one step. Whatever fails on the way, the target
// keeps what it held before (or stays absent) and the temporary file is removed.
#pragma once
#include <string>
#include <string_view>

namespace pendra {

// True when `path` now holds exactly `bytes`; else false and *error says what failed
// (the path and the system's reason).
bool write_whole_file(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace pendra
