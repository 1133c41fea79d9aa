/*
 * Builds and runs the program's two start-up pictures: a frameless picture window shown as soon as
 * it is made, and a timed splash window. SplashWindow opens the splash spec. Its TAKEEVENT turns
 * the timer, a loss of focus or one of the listed mouse clicks into a posted CloseWindow, and
 * every event still goes on to the base window manager. ConnectionPicture owns its window through
 * a pointer, so the picture lasts exactly as long as the object.
 */
#include "app/splash.h"

#include "app/program.h"
#include "bransk/globals.h"
#include "bransk/window_manager.h"
#include "runtime/core/text.h"
#include "runtime/ui/events.h"

namespace zok {

namespace ui = vel::ui;
namespace ev = ui::ev;

namespace {

enum SplashIds { kPanelTop = 1, kPanelPicture, kPanelBottom, kProduct, kLogo, kCopyright };

class SplashWindow : public bransk::WINDOWMANAGER {
 public:
  // No saved place: the splash always stands in the middle of the screen.
  SplashWindow() : WINDOWMANAGER("OrdaSplash", &GlobalErrors, nullptr) {}

  bransk::Level INIT() override {
    if (bransk::Level l = WINDOWMANAGER::INIT(); l != bransk::Level::Benign) return l;
    return OPEN(splash_spec());
  }

  // The close is only posted; the event itself is passed on to the base manager like every other.
  bransk::Level TAKEEVENT() override {
    ui::Window& w = *window();
    switch (w.event()) {
      case ev::Timer:
      case ev::LoseFocus:
        w.post(ev::CloseWindow);
        break;
      case ev::AlertKey: {
        const int k = w.keycode();
        if (k == ui::key::MouseLeft || k == ui::key::MouseRight || k == ui::key::MouseLeft2)
          w.post(ev::CloseWindow);
        break;
      }
    }
    return WINDOWMANAGER::TAKEEVENT();
  }
};

}  // namespace

ui::WindowSpec connection_picture_spec() {
  ui::WindowSpec s;
  s.frameless = true;
  s.resizable = false;
  s.at = {0, 0, 200, 120};
  ui::ControlSpec picture{ui::ControlType::Image, 1, "oblak.JPG"};
  picture.at = {0, 0, 200, 120};
  s.controls = {picture};
  return s;
}

ui::WindowSpec splash_spec() {
  ui::WindowSpec s;
  s.frameless = true;
  s.resizable = false;
  s.at = {0, 0, 204, 112};
  s.timer = 300;  // three seconds
  // These clicks arrive as alert-key events, which TAKEEVENT matches by key code.
  s.alerts = {ui::key::MouseLeft, ui::key::MouseRight, ui::key::MouseLeft2};
  ui::ControlSpec top{ui::ControlType::Panel, kPanelTop};
  top.at = {0, 0, 204, 30};
  ui::ControlSpec middle{ui::ControlType::Panel, kPanelPicture};
  middle.at = {0, 30, 204, 62};
  ui::ControlSpec bottom{ui::ControlType::Panel, kPanelBottom};
  bottom.at = {0, 92, 204, 20};
  ui::ControlSpec product{ui::ControlType::String, kProduct, "ZOK"};
  product.at = {8, 4, 188, 22};
  product.font = {"DejaVu Sans", 18, 700};
  product.color = 0x00804000;
  ui::ControlSpec logo{ui::ControlType::Image, kLogo, "LogoOrda.bmp"};
  logo.at = {8, 34, 188, 54};
  ui::ControlSpec copyright{ui::ControlType::String, kCopyright};
  copyright.use = {vel::Type::String, bransk::COPYRIGHT, sizeof bransk::COPYRIGHT, 0};
  copyright.picture = "@s30";
  copyright.at = {8, 96, 188, 10};
  s.controls = {top, middle, bottom, product, logo, copyright};
  return s;
}

ConnectionPicture::ConnectionPicture()
    : window_(std::make_unique<ui::Window>(connection_picture_spec())) {
  window_->sync_screen();  // shown now: the thread connects instead of waiting
}

ConnectionPicture::~ConnectionPicture() = default;

// The window is a temporary, run on the calling thread until it closes.
void OrdaSplash() { SplashWindow().RUN(); }

}  // namespace zok
