// What every window of the program attaches as it opens: the field highlighting
// (highlighter.h) and the keyboard navigation (keyboard_navigator.h).
//
//     ui::Window w(spec);                               // OPEN
//     auto aids = browse::attach_highlighter(w);         // one call, right after
//     aids->navigator().exclude(kOk);                    // a dialog's OK and Cancel
//     aids->navigator().exclude(kCancel);
//     while (w.accept()) { ... }                         // nothing else to call
//
// The aids watch the window's accept loop by themselves (ui::WindowObserver): a
// Selected event highlights, the navigator's alert keys move the focus (the
// procedure does not see those), and before the window waits the highlighting
// follows what the procedure changed. The object returned must be kept while the
// window is open; dropping it earlier puts the focused control's look back and
// detaches. It may also outlive the window. Use it on the window's thread only.
#pragma once
#include <memory>

#include "runtime/ui/window.h"
#include "shared/browse/highlight_settings.h"
#include "shared/browse/highlighter.h"
#include "shared/browse/keyboard_navigator.h"

namespace vel::browse {

class WindowAids : public ui::WindowObserver {
 public:
  WindowAids(ui::Window& w, const HighlightSettings& s);
  ~WindowAids() override;

  Highlighter& highlighter() { return highlighter_; }
  KeyboardNavigator& navigator() { return navigator_; }
  bool attached() const { return w_ != nullptr; }

  bool take_event(ui::Window& w, const Event& e) override;
  void idle(ui::Window& w) override;
  void closing(ui::Window& w) override;

 private:
  ui::Window* w_;
  Highlighter highlighter_;
  KeyboardNavigator navigator_;
};

// Attaches both to an open window, with the look every window of the program uses
// unless other settings are given. Null when the window is not open.
std::unique_ptr<WindowAids> attach_highlighter(ui::Window& w, const HighlightSettings& s = {});

}  // namespace vel::browse
