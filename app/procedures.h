// The procedures the frame's menu starts, by name.
//
// Each business procedure of the main program (and the one of a sibling module the
// menu starts) has one line in the table in procedures.cc: its name and the function
// that runs it. A name whose function is not there yet is still listed, with no
// function, and the frame answers its menu entry with the class library's message 30
// ("procedure not available"). Adding a procedure later is one line in that table.
//
// What a caller may rely on:
//   - find_procedure() is safe from any thread; names match exactly.
//   - set_procedure() replaces (or adds) an entry for the rest of the process, e.g. a
//     test procedure or a module that registers its procedures once it is loaded.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zok {

using Procedure = void (*)();

// The function of the procedure `name`; null when it does not exist (yet).
Procedure find_procedure(std::string_view name);

// Sets the function of `name` (null: not available); returns the one it had.
Procedure set_procedure(std::string_view name, Procedure fn);

// Every name in the table, in the table's order (names added later at the end).
std::vector<std::string> procedure_names();

}  // namespace zok
