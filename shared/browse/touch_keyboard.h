// The desktop's on-screen keyboard, brought up when a text field gets the focus on
// a machine with touch input.
//
// One keyboard program runs for the whole program at a time: while the one started
// last still runs, asking again starts nothing. The program is started detached (a
// session of its own, standard input and output to /dev/null) and reaped when it
// ends, so no zombie stays behind. A program that cannot be started is not an error
// the user sees: show() says so and the caller stops asking (the highlighter turns
// the keyboard off for that window).
#pragma once
#include <string>
#include <vector>

namespace vel::browse {

// "onboard", unless the environment variable VEL_TOUCH_KEYBOARD names another
// command line (a site that uses another keyboard program).
std::string default_touch_keyboard_command();

// A command line split at blanks into the program and its arguments (no quoting:
// put a longer command into a script).
std::vector<std::string> split_command(const std::string& command);

enum class KeyboardStart {
  Started,         // the program was started now
  AlreadyRunning,  // the one started earlier still runs
  Failed,          // blank command, program not found or not executable
};

// Starts `command` (blank: the default) unless the keyboard started earlier runs.
KeyboardStart show_touch_keyboard(const std::string& command);

// How many keyboard programs this process has started (tests and diagnostics).
int touch_keyboards_started();

// Whether the keyboard started last still runs.
bool touch_keyboard_running();

}  // namespace vel::browse
