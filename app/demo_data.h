// Demo data for trying the program without a server: run in a company/year directory
// (e.g. ~/ZOK/DEMO_2026), it writes the company file "../kestrane.dat" when there is
// none and makes the embedded database's missing tables ("DEMO_2026.db" in the
// directory). Data already there is never overwritten, so it may run every time.
//
// prepare_demo returns 0, or an error number with the reason in *why.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace zok {

// The demo company's entries (number, Windows-1250 text).
std::vector<std::pair<int, std::string>> demo_company();

int prepare_demo(std::string* why);

}  // namespace zok
