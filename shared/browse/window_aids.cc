#include "shared/browse/window_aids.h"

namespace vel::browse {

WindowAids::WindowAids(ui::Window& w, const HighlightSettings& s)
    : w_(&w), highlighter_(w, s), navigator_(w) {
  w.add_observer(this);
}

WindowAids::~WindowAids() {
  if (!w_) return;
  highlighter_.restore();
  navigator_.release();
  w_->remove_observer(this);
}

bool WindowAids::take_event(ui::Window& w, const Event& e) {
  if (navigator_.take_event(e)) return true;
  // The focus may have moved on since this Selected was queued: the control that
  // holds it now is the one to mark.
  if (e.code == ui::ev::Selected) highlighter_.selected(w.focus());
  return false;
}

void WindowAids::idle(ui::Window&) { highlighter_.check(); }

void WindowAids::closing(ui::Window&) {
  highlighter_.detach();
  navigator_.detach();
  w_ = nullptr;
}

std::unique_ptr<WindowAids> attach_highlighter(ui::Window& w, const HighlightSettings& s) {
  if (!w.is_open()) return nullptr;
  return std::make_unique<WindowAids>(w, s);
}

}  // namespace vel::browse
