// The working year and the company folder, read from the name of the directory the
// program runs in: one directory per company and year, such as /data/ABC_2024.
//
//   WorkingDir d = parse_working_dir(vel::short_path());   // {2024, "ABC"}
//   Period p = working_period(d.year, vel::today());
//
// What a caller may rely on:
//   - The year is the last four characters of the path read as a number (picture
//     @n04); text that is not a number gives 0.
//   - The folder is the last component less its last five characters (the separator
//     and the four-digit year), in upper case. It is looked for the way the program
//     always has: a separator ("/", or "\" in a Windows-style path) at one of the
//     positions 5 to 35 characters before the end; none there gives "GRESKA". So the
//     folder has at most 30 characters, and a component that is only "_2024" gives
//     an empty folder.
//   - Linux has no short (8.3) names: the path is taken as it is, so a long
//     directory name such as ABCDEF_2024 gives ABCDEF.
//   - The period starts on 1 January of the year and ends on 31 December of it when
//     the year is over, else today.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zok {

inline constexpr const char* kNoFolder = "GRESKA";

struct WorkingDir {
  int32_t year = 0;
  std::string folder;
};
WorkingDir parse_working_dir(std::string_view path);

struct Period {
  int32_t from = 0, to = 0;  // day numbers
};
Period working_period(int32_t year, int32_t today);

// MSBASE: the folder, "_" and the year in four digits ("ABC_2024").
std::string database_name(std::string_view folder, int32_t year);

}  // namespace zok
