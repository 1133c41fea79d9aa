// Message boxes and pop-up menus, answered through the front (a real dialog) or,
// headless, by the headless answerer (front.h). The calling runtime thread waits
// for the answer; its windows get no input meanwhile.
#pragma once
#include <string_view>

#include "runtime/ui/front.h"

namespace vel::ui {

// A message box with standard buttons (button:: bits). Returns the chosen button's
// bit; Cancel (or, without Cancel, the default button) when closed without a choice.
int message_box(std::string_view text, std::string_view caption = "", Icon icon = Icon::None,
                int buttons = button::Ok, int default_button = 0);
// A message box with its own buttons, "|" between their texts ("&Yes|&No").
// Returns the 1-based number of the chosen button.
int message_box_texts(std::string_view text, std::string_view caption, Icon icon,
                      std::string_view buttons, int default_button = 1);
// Any request; the answer as above.
int ask(MessageBoxRequest request);

// POPUP: shows the menu text (popup.h) and returns the chosen item's number over the
// whole menu, 0 when none was chosen. x, y: screen pixels, -1 for the mouse position.
int popup(std::string_view menu_text, int x = -1, int y = -1);

}  // namespace vel::ui
