// Keeping a window on the visible desktop.
//
// Every window of the program posts itself kMoveOntoDesktop as it opens and, when the
// event arrives, is moved fully onto the desktop's work area: a place saved on a
// larger screen, or on a second screen since removed, must not leave the window out
// of reach. The window aids (window_aids.h) do this for every window they attach to.
#pragma once

#include "runtime/ui/window.h"

namespace zok {

// The private event every window posts itself when it opens.
inline constexpr int kMoveOntoDesktop = 1450;

// Moves the window (dialog units, as the desktop's work area in ui::screen_info())
// so that it lies inside the work area: right and bottom edges pulled in first, then
// left and top, so a window larger than the desktop keeps its caption on the screen.
// True when it was moved.
bool visible_on_desktop(vel::ui::Window& w);

}  // namespace zok
