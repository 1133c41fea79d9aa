// User input for a window, as the front (or a test standing in for the user) sends it.
//
// send_input() may be called from any thread. The input is queued to the window's
// runtime thread and handled by its accept loop, which turns it into changes of the
// model and events for the procedure (Tab out of a changed entry: the entry's use
// variable is updated, Accepted for it, Selected for the next control; and so on).
// Input for a window that has closed, or that is not the innermost window of its
// thread (a nested window is open over it), is dropped.
#pragma once
#include <cstdint>
#include <string>

namespace vel::ui {

struct Input {
  enum class Kind : uint8_t {
    Focus,     // the user moved the focus to control
    Text,      // control's text is now text (typed, pasted)
    Press,     // button, check box, menu item or toolbar button pressed
    Choose,    // option: radio id in a; list, drop list: row a; sheet: tab id a;
               // spin: value a
    Scroll,    // list: a = ListMove as int, or -1 with b = the new top row (thumb)
    Key,       // key a (events.h key codes) in control (0: the focused one)
    Mouse,     // key a (a mouse key) at x, y in control; column/row/zone of a list
    Header,    // list header of column `column` clicked, modifiers in `modifiers`
    PageRows,  // list shows a rows at once
    Close,     // the window's close box
    Size,      // window resized to a x b (dialog units)
    Move,      // window moved to a, b (dialog units)
    Activate,  // window became active (a = 1) or inactive (a = 0)
    ForwardKey,  // key a handled by the runtime itself, alert key or not (FORWARDKEY)
    ColumnWidth, // list: the user made column `column` a dialog units wide (only a
                 // resizable column takes it; the list's format string follows)
  };
  // Zones of a list a mouse event can be in.
  static constexpr int kZoneHeader = 1, kZoneRows = 2;
  Kind kind = Kind::Focus;
  int control = 0;
  int64_t a = 0, b = 0;
  int x = 0, y = 0, column = 0, row = 0, zone = 0, modifiers = 0;
  std::string text;  // Windows-1250
};

// Queues input for a window. False when the window is not open.
bool send_input(uint64_t window, Input in);

// Shorthands a test (or the front) uses.
bool input_focus(uint64_t window, int control);
bool input_text(uint64_t window, int control, std::string text);
bool input_press(uint64_t window, int control);
bool input_choose(uint64_t window, int control, int64_t value);
bool input_key(uint64_t window, int key, int control = 0);

}  // namespace vel::ui
