// Running a program with the Qt front: the process's main thread runs Qt, runtime
// thread 1 runs main_code, and the program ends when main_code returns.
//
// Without a display. Qt picks its platform from QT_QPA_PLATFORM as usual ("xcb" on a
// desktop, "offscreen" for tests). When none is set and there is no display either
// (neither DISPLAY nor WAYLAND_DISPLAY), a program that only prints (to PDF files)
// runs on the offscreen platform; any other program says
// "No display: set DISPLAY or run under Xvfb" on stderr and ends with
// kNoDisplayExitCode without running its main code. The same message and code end it
// when a display is named but cannot be reached; the program never aborts for it.
#pragma once
#include <functional>

namespace vel::qt {

enum class DisplayUse : unsigned char {
  Required,   // windows for a person: a display is needed
  PrintOnly,  // writes reports to files and shows nothing: runs without a display
};

constexpr int kNoDisplayExitCode = 2;
inline constexpr const char* kNoDisplayMessage = "No display: set DISPLAY or run under Xvfb";

// Makes the QApplication (unless one exists), shows the model's windows and returns
// the program's exit code.
int run_program(int argc, char** argv, std::function<void()> main_code,
                DisplayUse use = DisplayUse::Required);

// Makes __sysstart run programs with the Qt front.
void install(int argc, char** argv, DisplayUse use = DisplayUse::Required);

// The platform a program would run on with this environment: the one Qt chooses
// (AsConfigured), offscreen, or none (NoDisplay).
enum class Platform : unsigned char { AsConfigured, Offscreen, NoDisplay };
Platform choose_platform(DisplayUse use, const char* qpa_platform, const char* display,
                         const char* wayland_display);

}  // namespace vel::qt
