// The two pictures the program shows around its start.
//
// ConnectionPicture: the window with "oblak.JPG" that stands while the frame opens
// the connection (the first table opened reaches the server, which may take a while).
// It is shown when made and closed when destroyed, on the frame's own thread; it has
// no accept loop, because the thread is busy connecting meanwhile.
//
// OrdaSplash: the product window, started by the frame on a thread of its own once
// the frame is open. It shows the product word "ZOK", the picture "LogoOrda.bmp",
// three panels and the COPYRIGHT line, and closes on the first of: its timer (three
// seconds), losing the focus, a left, right or double click, a CloseWindow posted by
// the frame (the user's first choice in the frame).
#pragma once
#include <memory>

#include "runtime/ui/window.h"
#include "runtime/ui/window_spec.h"

namespace zok {

class ConnectionPicture {
 public:
  ConnectionPicture();
  ~ConnectionPicture();
  ConnectionPicture(const ConnectionPicture&) = delete;
  ConnectionPicture& operator=(const ConnectionPicture&) = delete;
  bool shown() const { return window_ && window_->is_open(); }

 private:
  std::unique_ptr<vel::ui::Window> window_;
};

vel::ui::WindowSpec connection_picture_spec();
vel::ui::WindowSpec splash_spec();

// Runs the splash on the calling thread until it closes.
void OrdaSplash();

}  // namespace zok
