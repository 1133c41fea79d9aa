// Running a program with the Qt front: the process's main thread runs Qt, runtime
// thread 1 runs main_code, and the program ends when main_code returns.
#pragma once
#include <functional>

namespace vel::qt {

// Makes the QApplication (unless one exists), shows the model's windows and returns
// the program's exit code. The platform comes from QT_QPA_PLATFORM as usual
// ("offscreen" for tests, "xcb" on a desktop).
int run_program(int argc, char** argv, std::function<void()> main_code);

// Makes __sysstart run programs with the Qt front.
void install(int argc, char** argv);

}  // namespace vel::qt
