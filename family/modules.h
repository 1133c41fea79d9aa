// The family's sibling procedure modules as this system calls them. The real modules
// live outside the system; these are their least stand-ins: each has the entry
// protocol of every module of the family, an initialisation taking the caller's error
// manager and settings manager, and a termination without arguments.
//
//   Fenwor::INIT(&GlobalErrors, &INIMgr);   // the caller's managers, shared
//   ...
//   Fenwor::KILL();
//
// What a caller may rely on:
//   - INIT has finished the module's initialisation when it returns. A second INIT
//     while the module is initialised changes nothing (the first managers stay); KILL
//     of a module that is not initialised does nothing.
//   - The managers passed stay the caller's; the module only keeps the pointers until
//     KILL. Null pointers are allowed (the module then shows no messages).
//   - Procedures of a module that lie outside this system answer with the error
//     manager's message 30 ("procedure not available") and the response "cancelled",
//     so a menu entry that starts one tells the user instead of doing nothing.
//   - Every INIT and KILL is written to a process-wide log, "Fenwor:INIT", ... in the
//     order of the calls (calls()), so that the order of the calls can be checked.
//   - The entries may be called from any thread; they are cheap.
#pragma once
#include <string>
#include <vector>

namespace bransk {
class ERRORCLASS;
class INICLASS;
}  // namespace bransk

namespace family {

// The modules' state, for callers and tests.
struct ModuleState {
  bool initialised = false;
  bransk::ERRORCLASS* errors = nullptr;
  bransk::INICLASS* ini = nullptr;
};

// The log of INIT and KILL calls of every stand-in, oldest first.
std::vector<std::string> calls();
void clear_calls();

}  // namespace family

#define FAMILY_MODULE(Name)                                              \
  namespace Name {                                                      \
  void INIT(bransk::ERRORCLASS* errors, bransk::INICLASS* ini);         \
  void KILL();                                                          \
  family::ModuleState state();                                          \
  }

FAMILY_MODULE(Fenwor)
FAMILY_MODULE(Hastor)
FAMILY_MODULE(Gulmet)
FAMILY_MODULE(Jurnel)

#undef FAMILY_MODULE

namespace Hastor {
// The partners' further data (the frame's "Komitenti-ostali podaci"): outside this
// system; message 30 and the response "cancelled".
void KOMOSTALO();
}  // namespace Hastor
