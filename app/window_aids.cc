#include "app/window_aids.h"

#include <utility>

#include "app/desktop.h"
#include "runtime/ui/events.h"
#include "shared/browse/window_aids.h"

namespace zok {

namespace {

// Posts kMoveOntoDesktop as the window opens and moves the window when it arrives;
// the procedure never sees that event.
class DesktopKeeper : public vel::ui::WindowObserver {
 public:
  explicit DesktopKeeper(vel::ui::Window& w) : w_(&w) { w.add_observer(this); }
  ~DesktopKeeper() override {
    if (w_) w_->remove_observer(this);
  }
  bool take_event(vel::ui::Window& w, const vel::Event& e) override {
    if (e.code == vel::ui::ev::OpenWindow) w.post(kMoveOntoDesktop);
    if (e.code != kMoveOntoDesktop) return false;
    visible_on_desktop(w);
    return true;
  }
  void closing(vel::ui::Window&) override { w_ = nullptr; }

 private:
  vel::ui::Window* w_;
};

// The aids of shared/browse and the desktop keeper, as the class library sees them.
class BrowseAids : public bransk::WindowAttachment {
 public:
  BrowseAids(vel::ui::Window& w, std::unique_ptr<vel::browse::WindowAids> aids)
      : aids_(std::move(aids)), desktop_(w) {}
  void exclude(int control) override { aids_->navigator().exclude(control); }

 private:
  std::unique_ptr<vel::browse::WindowAids> aids_;
  DesktopKeeper desktop_;
};

}  // namespace

std::unique_ptr<bransk::WindowAttachment> attach_window_aids(vel::ui::Window& w) {
  std::unique_ptr<vel::browse::WindowAids> aids = vel::browse::attach_highlighter(w);
  if (!aids) return nullptr;
  return std::make_unique<BrowseAids>(w, std::move(aids));
}

void install_window_aids() { bransk::WINDOWMANAGER::SETWINDOWOPENEDHOOK(attach_window_aids); }

void remove_window_aids() { bransk::WINDOWMANAGER::SETWINDOWOPENEDHOOK({}); }

}  // namespace zok
