// Start and stop of a program.
//
// The process's main thread runs the front's loop (Qt), or nothing when headless;
// runtime thread 1 runs the program's main code, and the program ends when that code
// returns: every window still open on other threads gets CloseDown, their threads
// are given a few seconds to finish, the termination hooks run, and run_program()
// returns the exit code.
//
// HALT (halt()) shows its text, if any, in a message box and ends the program the
// same way with its code; on the thread that calls it, it unwinds the procedure
// (throws Halted), so destructors run and tables close.
#pragma once
#include <exception>
#include <functional>
#include <string_view>

namespace vel::ui {

// The front's loop: it makes its application, installs itself with set_front(),
// calls start() (which starts runtime thread 1) and runs until the front gets
// program_ended(). Headless when none is given.
using FrontLoop = std::function<void(const std::function<void()>& start)>;

// Runs a program. Returns its exit code (0, or the code given to HALT).
int run_program(std::function<void()> main_code, FrontLoop front_loop = nullptr);

// The front loop __sysstart uses (the Qt front sets it; headless without one).
void set_front_loop(FrontLoop loop);

// True from HALT or the end of the main code until the next run_program().
bool program_halting();

struct Halted : std::exception {
  const char* what() const noexcept override { return "program halted"; }
};

// HALT: shows text (when not blank) and ends the program with code. Throws Halted
// when called on a runtime thread; elsewhere it only asks the program to end.
[[noreturn]] void halt(int code, std::string_view text);
// Asks the program to end without unwinding the caller (the front's Exit uses it).
void request_end(int code);

// Called, in order, when the program ends (before run_program returns).
void at_program_end(std::function<void()> fn);

}  // namespace vel::ui

extern "C" {
typedef void (*VelProcedure)(void);
// Program start-up as the compiled program's entry calls it: __sysinit with the
// command line, Vel$init with the main code, __sysstart runs the program and returns
// its exit code, __systerm runs the termination hooks (once).
void __sysinit(int argc, char** argv);
void Vel$init(VelProcedure main_code);
int __sysstart(void);
void __systerm(void);
// HALT(code, text).
void Vel$HALT(int32_t code, const char* text);
}
