// Keyboard navigation of a window: Enter and the arrow keys move between fields as
// Tab does, and a window may set its own order of tab stops.
//
// When attached (as the window opens) the navigator registers its keys as alert
// keys on the controls by type:
//
//   | type                              | keys                                  |
//   |-----------------------------------|---------------------------------------|
//   | entry                             | Tab, Shift+Tab, Enter, Up, Down       |
//   | check box, button                 | Tab, Shift+Tab, Left, Up, Right, Down |
//   |                                   | (and Enter on a check box)            |
//   | combo, drop combo, drop list,     | Tab, Shift+Tab, Enter                 |
//   | spin, radio                       |                                       |
//   | text (multi-line), list, sheet    | Tab, Shift+Tab                        |
//
// Left and Right stay with entries and combos (they move the caret), Up and Down
// with lists, combos, spins and radios (they choose), Enter with multi-line texts (a
// new line) and with buttons (the runtime presses a button that has the focus).
// Keys the control already had as alerts stay the procedure's.
//
// On one of its alert keys, in a control that is not in the excluded queue:
//   Tab          the next tab stop listed for the control, else the runtime's Tab
//   Shift+Tab    the control listed before it, else the runtime's Shift+Tab
//   Left, Up     as Shift+Tab
//   Right, Down, Enter   as Tab
// Moving to a listed tab stop completes the field as Tab does (a changed entry
// updates its variable and reports Accepted; text that does not fit its picture
// keeps the focus). A listed stop that cannot take the focus now (hidden, disabled)
// is passed over: the runtime's Tab applies. In a control of the excluded queue the
// key gets the runtime's own handling (Enter presses OK, Cancel, "&Connect").
// The navigator takes the alert events it acts on: the procedure does not see them.
#pragma once
#include <utility>
#include <vector>

#include "runtime/ui/window.h"

namespace vel::browse {

class KeyboardNavigator {
 public:
  // Registers the alert keys on the window's controls.
  explicit KeyboardNavigator(ui::Window& w);
  KeyboardNavigator(const KeyboardNavigator&) = delete;
  KeyboardNavigator& operator=(const KeyboardNavigator&) = delete;

  // The "excluded controls" queue: the keys are left to the runtime there.
  void exclude(int control);
  // The "next tab stop" queue: Tab in `control` goes to `next`, Shift+Tab in `next`
  // back to `control`. A later pair for the same control replaces the earlier one.
  void add_next_tab_stop(int control, int next);

  // An event of the window: true when it was one of the navigator's alert keys and
  // has been acted on.
  bool take_event(const Event& e);
  // Takes back the alert keys it registered (the aids are dropped, the window stays).
  void release();
  void detach() { w_ = nullptr; }

  // The alert keys the navigator registers for a control type (the table above).
  static std::vector<int> keys_for(ui::ControlType type);

 private:
  bool is_mine(int control, int key) const;
  bool is_excluded(int control) const;
  void move(int control, int step);
  bool can_take_focus(int control) const;

  ui::Window* w_;
  std::vector<std::pair<int, int>> mine_;   // (control, key) registered here
  std::vector<int> excluded_;
  std::vector<std::pair<int, int>> next_stop_;  // (control, the one after it)
};

}  // namespace vel::browse
