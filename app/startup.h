// The program's main code: start-up, the frame, shut-down.
//
//   vel::qt::run_program(argc, argv, [] { zok::Startup(); });
//
// In order: the main program's globals are cleared and the program-wide objects
// initialised (the error manager with its status object; the fuzzy matcher with
// "ignore case" on and "whole words" off; the settings manager on
// "<Documents>/Ormidal/ZOK/zok.INI", the folder made when missing); the working
// year, the period and the company folder from the working directory
// (working_dir.h); the company data from "../kestrane.dat" (company.h); the sibling
// modules initialised, Fenwor, Hastor, Gulmet, with the program's error manager and
// settings manager; the frame procedure runs until the user leaves it; then the
// shut-down: the settings manager's UPDATE, the modules terminated in the same order,
// the settings manager and the fuzzy matcher killed.
//
// What a caller may rely on:
//   - A company file that cannot be opened shows the warning "UPOZORENJE" (the
//     installation is not correct, with the file's path and the driver's reason); when
//     the user closes it the program ends: the modules are not initialised and the
//     frame does not run. Startup then returns kBadInstallation.
//   - Otherwise Startup returns 0 once the shut-down has run, also when the login
//     was cancelled (the frame returns at once then).
//   - The frame procedure is zok::Main unless another is given (tests).
#pragma once
#include <functional>
#include <string>

namespace zok {

inline constexpr int kBadInstallation = 1;

int Startup(const std::function<void()>& frame = {});

// The warning's text for a company file that could not be opened (rc, driver's text).
std::string bad_installation_text(int rc, const char* driver_text);

}  // namespace zok
