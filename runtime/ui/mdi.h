// The frame and its child windows.
//
// The frame's toolbar serves the child windows: each child runs on a thread of its
// own, and a press of a toolbar button in the frame is meant for the child the user
// works in. The front reports which child window is active (front.h,
// set_active_window); the frame forwards the press to that child's thread.
#pragma once

#include "runtime/ui/window.h"

namespace vel::ui {

// Posts Accepted for `control` to the thread of the active child window when that
// thread is not the frame's own, and returns true; false (nothing posted: the event
// takes its usual course in the frame) when no child is active, the active child
// runs on the frame's thread, or its thread has ended.
bool forward_to_active_child(const Window& frame, int control);

// Closing the frame closes the windows of every other thread first (Window::close()
// of an application frame calls it): each gets CloseDown, and the frame's thread
// waits until they have closed or timeout_ms has passed. Returns true when all did.
// A window that refuses (cycles CloseDown) keeps its thread waiting the whole time.
bool close_other_threads_windows(const Window& frame, int timeout_ms = 10000);

}  // namespace vel::ui
