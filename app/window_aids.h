// The field highlighting and keyboard navigation on every window of the program.
//
// install_window_aids() is called once at start-up, before the first window opens
// (the program's main code calls it before Main). From then on every window the
// class library's WINDOWMANAGER opens gets the aids of shared/browse attached as it
// opens, with its OK and Cancel buttons in the navigator's excluded controls, and
// loses them as it closes. The same attachment keeps the window on the visible
// desktop (desktop.h). Windows opened without WINDOWMANAGER attach them themselves
// with attach_window_aids().
#pragma once
#include <memory>

#include "bransk/window_manager.h"
#include "runtime/ui/window.h"

namespace zok {

void install_window_aids();
// Removes the hook again (tests; windows already open keep their aids).
void remove_window_aids();

// The same aids for a window opened by hand; keep the result while the window is
// open. Null when the window is not open.
std::unique_ptr<bransk::WindowAttachment> attach_window_aids(vel::ui::Window& w);

}  // namespace zok
