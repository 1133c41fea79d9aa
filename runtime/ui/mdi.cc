/*
 * Forwards a toolbar press in the frame to the active child window's thread. Closing the frame
 * posts CloseDown to the windows of other threads, then polls the window registry every 5 ms until
 * those windows are gone or the time runs out.
 */
#include "runtime/ui/mdi.h"

#include <chrono>
#include <thread>

#include "runtime/ui/front.h"
#include "runtime/ui/mailbox.h"

namespace vel::ui {

bool forward_to_active_child(const Window& frame, int control) {
  const int child = active_window_thread();
  // Zero means no child is active; a child on the frame's own thread gets the press there.
  if (child == 0 || child == frame.thread()) return false;
  return post(ev::Accepted, control, child);
}

bool close_other_threads_windows(const Window& frame, int timeout_ms) {
  std::vector<uint64_t> others;
  for (const auto& [id, thread] : detail::open_windows()) {
    if (thread == frame.thread()) continue;
    Event e;
    e.code = ev::CloseDown;
    e.window = id;  // each window its own, nested ones included
    // Only windows whose event was posted are awaited.
    if (post_event(thread, e)) others.push_back(id);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    bool any_open = false;
    for (const auto& [id, thread] : detail::open_windows())
      for (uint64_t o : others) any_open = any_open || (id == o && thread_alive(thread));
    if (!any_open) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace vel::ui
