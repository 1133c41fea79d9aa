// Helpers that live with an open window and watch its accept loop (the field
// highlighting and keyboard navigation every window of the program attaches), so
// that they work without the procedure's cooperation.
//
// What an observer may rely on:
//   - Calls come on the window's own thread, from inside accept(), never while the
//     procedure handles an event; the observer may change the window freely there
//     (properties, controls made or removed, select, forward_key).
//   - take_event() sees every event before the procedure does, in order. Returning
//     true takes the event: the procedure never sees it and the runtime's own
//     action for it is skipped. Earlier observers see an event first.
//   - idle() runs each time the loop has nothing left for the procedure and is about
//     to tell the screen what changed and wait: the moment to notice what the
//     procedure changed on its own (a control moved, hidden, made read-only).
//   - closing() runs once when the window closes while the observer is still added;
//     the observer is removed then and must not touch the window afterwards.
// An observer is the caller's: it must be removed (remove_observer) or outlive the
// window.
#pragma once

#include "runtime/core/thread.h"

namespace vel::ui {

class Window;

class WindowObserver {
 public:
  virtual ~WindowObserver() = default;
  virtual bool take_event(Window& w, const Event& e) { return false; }
  virtual void idle(Window& w) {}
  virtual void closing(Window& w) {}
};

}  // namespace vel::ui
