#include "app/frame.h"

#include <atomic>
#include <string_view>

#include "app/login.h"
#include "app/menu.h"
#include "app/procedures.h"
#include "app/program.h"
#include "app/splash.h"
#include "bransk/file_manager.h"
#include "bransk/globals.h"
#include "bransk/relation_manager.h"
#include "bransk/tables.h"
#include "bransk/window_manager.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/core/thread.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/events.h"
#include "runtime/ui/mdi.h"
#include "runtime/ui/metrics.h"

namespace zok {

namespace ui = vel::ui;
namespace ev = ui::ev;
using bransk::Level;

namespace {

// Stack of a menu procedure's thread.
constexpr uint32_t kProcedureStack = 25000;

std::atomic<LoginProcedure> g_login{nullptr};

std::string year_text() {
  vel::Picture p;
  vel::Picture::parse("@n04", &p);
  return vel::format(p, bransk::RAD_GOD);
}

std::string clipped_global(const char* g, size_t n) { return std::string(vel::clip(std::string_view(g, n))); }

// The VUUM the frame keeps open for the whole run: the connection lives with it.
bransk::FILEMANAGER& access_vuum() {
  static bransk::FILEMANAGER m(bransk::VUUM);
  return m;
}
bransk::RELATIONMANAGER& relate_vuum() {
  static bransk::RELATIONMANAGER r(access_vuum());
  return r;
}

ui::WindowSpec frame_spec() {
  ui::WindowSpec s;
  s.caption = "ZOK";  // replaced by the full caption as soon as the frame is open
  s.icon = "truck.ico";
  s.kind = ui::WindowKind::Application;
  s.at = {0, 0, 560, 360};
  s.menubar = frame_menubar();
  s.toolbar = frame_toolbar();
  return s;
}

class Frame : public bransk::WINDOWMANAGER {
 public:
  Frame() : WINDOWMANAGER("Main", &GlobalErrors, &INIMgr) {}

  Level INIT() override;
  Level TAKEEVENT() override;
  Level TAKEACCEPTED() override;

 private:
  Level open_connection();
  void start(const char* procedure);

  int splash_ = 0;  // the splash window's thread while it is up
};

Level Frame::INIT() {
  if (Level l = WINDOWMANAGER::INIT(); l != Level::Benign) return l;
  set_program_caption();  // the line the login shows
  bransk::set_global(bransk::MSBASE, "ORDAACC");
  LoginProcedure login = g_login.load();
  (login ? login : MSSQLLogin)();
  if (bransk::GLOBALRESPONSE() != bransk::kRequestCompleted) return Level::Notify;
  if (Level l = open_connection(); l != Level::Benign) return l;
  if (Level l = OPEN(frame_spec()); l != Level::Benign) return l;
  ui::Window& w = *window();
  w.set_prop(0, ui::Prop::Text, frame_caption());
  // The frame is the program's application window by its kind; the menus take the
  // desktop's colours.
  w.set_menu_style(auto_menu_style(ui::system_color(ui::syscolor::ActiveCaption),
                                   ui::system_color(ui::syscolor::MenuText), ui::screen_info().themed));
  return Level::Benign;
}

Level Frame::open_connection() {
  ConnectionPicture picture;
  const std::string user = clipped_global(bransk::GLO_NAME, sizeof bransk::GLO_NAME);
  if (!bransk::set_global(bransk::PPRAVAT_DAT, "XYP_" + user) ||
      !bransk::set_global(bransk::MPRAVAT_DAT, "XYM_" + user))
    return Level::Fatal;  // cannot happen: a 35-character name fits
  access_vuum().SETERRORS(errors_);
  return OPENFILE(relate_vuum()) == 0 ? Level::Benign : Level::Fatal;
}

Level Frame::TAKEEVENT() {
  ui::Window& w = *window();
  switch (w.event()) {
    case ev::OpenWindow:
      splash_ = vel::start_thread(OrdaSplash, 0, "OrdaSplash");
      break;
    case ev::Accepted:
      if (splash_) {
        ui::post(ev::CloseWindow, 0, splash_);
        splash_ = 0;
      }
      break;
  }
  return WINDOWMANAGER::TAKEEVENT();
}

Level Frame::TAKEACCEPTED() {
  ui::Window& w = *window();
  const int control = w.accepted();
  // A toolbar button is meant for the browse the user works in, on its own thread.
  if (is_tool(control) && ui::forward_to_active_child(w, control)) return Level::Benign;
  if (control == kMenuExit) {
    w.post(ev::CloseWindow);
    return Level::Benign;
  }
  if (const MenuEntry* e = menu_entry(control); e && e->procedure) {
    start(e->procedure);
    return Level::Benign;
  }
  return WINDOWMANAGER::TAKEACCEPTED();
}

// The procedure on a new thread; the frame goes on at once.
void Frame::start(const char* procedure) {
  Procedure fn = find_procedure(procedure);
  if (!fn) {
    errors_->THROWMESSAGE(bransk::kMsgProcedureNotAvailable, procedure);
    return;
  }
  if (Vel$START(fn, kProcedureStack) == 0)
    ui::message_box(vel::utf8_to_cp1250("Procedura ") + procedure +
                        vel::utf8_to_cp1250(" nije pokrenuta: sistem nije dao novu nit."),
                    "Main", ui::Icon::Hand);
}

}  // namespace

std::string frame_caption() {
  const std::string company = clipped_global(bransk::NAZIVFIRME, sizeof bransk::NAZIVFIRME);
  return "ZOK " + std::string(kVersion) + " - " + company + " (" + year_text() + ")";
}

LoginProcedure set_login(LoginProcedure login) { return g_login.exchange(login); }

void Main() {
  Frame frame;
  frame.RUN();
}

}  // namespace zok
