// The interest module as a library: libLorvik.so, loaded by an application host of the
// family and called by exported name.
//
//   void* m = dlopen("libLorvik.so", RTLD_NOW);
//   auto init = (lorvik::InitEntry)dlsym(m, "LORVIK:INIT");
//   init(&host_errors, &host_ini);       // the module now uses the host's managers
//   ((lorvik::LongProcedure)dlsym(m, "OBRACUNKAM"))();
//   ((lorvik::KillEntry)dlsym(m, "LORVIK:KILL"))();
//
// Exports (C names, so a host finds them by the names the family uses):
//   LORVIK:INIT(ERRORCLASS*, INICLASS*)  once per loaded module; a later call returns at
//                                         once. A non-null argument replaces the module's
//                                         manager of that kind; then every table manager
//                                         of the module is pointed at the error manager
//                                         in force, and Jurnel's INIT gets the same two
//                                         arguments.
//   LORVIK:KILL()                         once; calls Jurnel's KILL and gives the host's
//                                         managers back: the module uses its own again, so
//                                         the host may destroy its managers afterwards.
//   OBRACUNKAM()                          the calculation (obracun.h), LONG result
//   BRDG(date), BRDM(date)                calendar.h, LONG results
//
// What a caller may rely on:
//   - The module's own objects exist from load to unload: an error manager on its own
//     status object, the settings manager on "./lorvik.INI" in the working directory
//     (nothing is written there until a procedure saves a setting), and the fuzzy
//     matcher with case ignored and parts of words found. Until INIT (and after KILL)
//     the module globals point at them, so a procedure run without INIT still reports.
//   - INIT and KILL report nothing and never throw. They are meant to be called by the
//     host from one thread, before and after its procedure calls; a concurrent second
//     call still runs the body only once.
//   - INIT after KILL does nothing (the module is not started twice in one load).
#pragma once
#include <cstdint>
#include <string_view>

namespace bransk {
class ERRORCLASS;
class INICLASS;
class FUZZYCLASS;
class FILEMANAGER;
}  // namespace bransk

// The exported entries. The names after __asm__ are the symbols a host looks up; the
// quotes let the assembler take the colon as part of a name.
extern "C" {
__attribute__((visibility("default"))) void lorvik_init(bransk::ERRORCLASS* errors,
                                                        bransk::INICLASS* ini) __asm__("\"LORVIK:INIT\"");
__attribute__((visibility("default"))) void lorvik_kill() __asm__("\"LORVIK:KILL\"");
__attribute__((visibility("default"))) int32_t lorvik_obracunkam() __asm__("OBRACUNKAM");
__attribute__((visibility("default"))) int32_t lorvik_brdg(int32_t date) __asm__("BRDG");
__attribute__((visibility("default"))) int32_t lorvik_brdm(int32_t date) __asm__("BRDM");
}

namespace lorvik {

// The types of the exports, for hosts that look them up.
using InitEntry = void (*)(bransk::ERRORCLASS*, bransk::INICLASS*);
using KillEntry = void (*)();
using LongProcedure = int32_t (*)();
using DateFunction = int32_t (*)(int32_t);

// The managers the procedures use: the module's own, or the host's after INIT.
bransk::ERRORCLASS* GlobalErrors();
bransk::INICLASS* INIMgr();
// The module's own managers (what the globals point at before INIT and after KILL).
bransk::ERRORCLASS& own_errors();
bransk::INICLASS& own_ini();
// The fuzzy matcher of the look-ups: option 1 (ignore case) on, option 2 (whole words)
// off.
const bransk::FUZZYCLASS& Fuzzy();

// The module's manager of a table it uses ("KAMOBR", "KSTOPE", "SKPROMET", "NAZIVI",
// ...: the declaration's label, any case); null for any other table.
bransk::FILEMANAGER* file_manager(std::string_view label);

// The take-over globals (the open item chosen for a calculation): blank-padded texts,
// not terminated, all blanks at load.
extern char TAKEOVER_VRSTAVEZE[1];  // link kind
extern char TAKEOVER_VEZA[9];       // link
extern char TAKEOVER_OPIS[30];      // description text

// Whether INIT and KILL have run in this load.
bool initialised();
bool killed();

}  // namespace lorvik
