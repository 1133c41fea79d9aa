// The frame: menu, toolbar, status bar with a clock; starts the child windows, each
// on a thread of its own, and forwards toolbar presses to the active child.
#include "examples/uidemo/demo.h"
#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/picture.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/program.h"

namespace uidemo {

using namespace vel::ui;

namespace {
constexpr int kMoveOntoDesktop = 1450;  // the frame's private event

MenuSpec item(const char* text, int id, const char* tip = "", StdAction a = StdAction::None) {
  MenuSpec m;
  m.text = t(text);
  m.id = id;
  m.tip = t(tip);
  m.action = a;
  return m;
}
MenuSpec menu(const char* text, std::vector<MenuSpec> items) {
  MenuSpec m;
  m.text = t(text);
  m.items = std::move(items);
  return m;
}
ControlSpec tool(const char* text, int id, const char* tip) {
  ControlSpec c{ControlType::Button, id, t(text)};
  c.tip = t(tip);
  return c;
}
}  // namespace

WindowSpec frame_spec() {
  WindowSpec s;
  s.caption = t("uidemo - prozori i izveštaji");
  s.kind = WindowKind::Application;
  s.timer = 100;  // the clock in the status bar, once a second
  s.status_widths = {0, 60};
  s.menubar = {
      menu("&File", {item("&Print Setup ...", kMenuPrintSetup, "Setup printer", StdAction::PrintSetup),
                     item("Izveštaj - &pregled", kMenuPreview, "Print preview of the report"),
                     item("Izveštaj u P&DF", kMenuPdf, "Write the report to uidemo.pdf"),
                     item("-", 0), item("E&xit", kMenuExit, "Exit this application")}),
      menu("&Edit", {item("Cu&t", kMenuCut, "Cut Selection To Clipboard", StdAction::Cut),
                     item("&Copy", kMenuCopy, "Copy Selection To Clipboard", StdAction::Copy),
                     item("&Paste", kMenuPaste, "Paste From Clipboard", StdAction::Paste)}),
      menu("&Demo", {item("&Lista kupaca (100.000)", kMenuList, "A list over 100,000 queue rows"),
                     item("&Obrazac", kMenuForm, "A form with entries and pictures"),
                     item("&Poruka", kMenuMessage, "A message box")}),
      menu("&Window", {item("T&ile", kMenuTile, "Arrange multiple opened windows", StdAction::Tile),
                       item("&Cascade", kMenuCascade, "Arrange multiple opened windows", StdAction::Cascade),
                       item("&Arrange Icons", kMenuArrange, "Arrange the icons for minimized windows",
                            StdAction::ArrangeIcons)}),
      menu("&Help", {item("&O programu", kMenuAbout, "About")}),
  };
  s.toolbar = {tool("|<", kToolFirst, "Go to the First Page"), tool("<", kToolPrior, "Go to the Prior Record"),
               tool(">", kToolNext, "Go to the Next Record"), tool(">|", kToolLast, "Go to the Last Page"),
               tool("Lista", kToolList, "Lista kupaca"), tool("Obrazac", kToolForm, "Obrazac")};
  return s;
}

static void show_clock(Window& w) {
  vel::Picture p;
  vel::Picture::parse("@t04", &p);
  w.set_prop(0, Prop::Status, vel::format(p, vel::clock_now()), 2);
}

static void report_to_pdf() {
  auto doc = customer_report();
  const int rc = render_report(doc, {ReportOutput::Target::Pdf, "uidemo.pdf"});
  if (rc == 0)
    message_box(t("Izveštaj (") + std::to_string(doc->pages.size()) + t(" strane) je zapisan u uidemo.pdf."),
                t("Izveštaj"), Icon::Information);
  else
    message_box(t("Izveštaj nije zapisan: ") + std::string(vel::error_text()), t("Izveštaj"), Icon::Hand);
}

void frame_main(bool open_children, int press) {
  Window w(frame_spec());
  while (w.accept()) {
    switch (w.event()) {
      case ev::OpenWindow:
        w.post(kMoveOntoDesktop);
        show_clock(w);
        if (open_children) {
          vel::start_thread(list_window, 25000, "list");
          vel::start_thread(form_window, 25000, "form");
        }
        if (press) w.post(ev::Accepted, press);
        break;
      case kMoveOntoDesktop:
        w.set_prop(0, Prop::Status, t("Spreman. Izaberite Demo u meniju."), 1);
        break;
      case ev::Timer:
        show_clock(w);
        break;
      case ev::Accepted:
        switch (w.accepted()) {
          case kMenuList: case kToolList: vel::start_thread(list_window, 25000, "list"); break;
          case kMenuForm: case kToolForm: vel::start_thread(form_window, 25000, "form"); break;
          case kMenuPreview: render_report(customer_report(), {ReportOutput::Target::Preview, ""}); break;
          case kMenuPdf: report_to_pdf(); break;
          case kMenuMessage:
            message_box(t("Ovo je poruka.|Drugi red poruke: čćžšđ ČĆŽŠĐ."), t("Poruka"), Icon::Information,
                        button::Ok | button::Cancel, button::Ok);
            break;
          case kMenuAbout:
            message_box(t("uidemo: primer rada prozora i izveštaja."), t("O programu"), Icon::Information);
            break;
          case kMenuExit: w.post(ev::CloseWindow); break;
          case kToolFirst: case kToolPrior: case kToolNext: case kToolLast: {
            // Toolbar buttons act on the active child window, on its own thread.
            const int child = active_window_thread();
            if (child && child != w.thread()) post(ev::Accepted, w.accepted(), child);
            break;
          }
        }
        break;
    }
  }
}

}  // namespace uidemo
