// The frame: menu, toolbar, status bar with a clock; starts the child windows, each
// on a thread of its own, and forwards toolbar presses to the active child.
#include "examples/uidemo/demo.h"
#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/picture.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/mdi.h"
#include "runtime/ui/metrics.h"
#include "runtime/ui/program.h"

namespace uidemo {

using namespace vel::ui;

namespace {
// Event number for a message the frame posts to itself from OpenWindow; it must not equal any
// other event that the loop in frame_main switches on.
constexpr int kMoveOntoDesktop = 1450;  // the frame's private event

// Items whose action is None are handled by id in the Accepted case of frame_main.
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
// Toolbar button; its id comes back to frame_main as an Accepted event, the same way a menu item's
// does.
ControlSpec tool(const char* text, int id, const char* tip, const char* icon = "") {
  ControlSpec c{ControlType::Button, id, t(text)};
  c.tip = t(tip);
  c.icon = icon;
  return c;
}

// White blended toward colour c by p per cent, channel by channel.
int32_t blend(int32_t c, int p) {
  // Example: blend(0x000000, 10) gives each channel 255 + 10 * (0 - 255) / 100 = 255 - 25 = 230,
  // because integer division truncates 25.5, so the result is 0xE6E6E6. A p of 0 gives 0xFFFFFF
  // and a p of 100 gives c; only the low three bytes are read and built.
  int32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ch = (c >> shift) & 0xFF;
    out |= (255 + p * (ch - 255) / 100) << shift;
  }
  return out;
}

// The menu colours derived from the desktop's active-caption colour.
MenuStyle automatic_menu_style() {
  // Every colour except the text is this one colour at a different strength: lightest for the bar
  // (10), strongest for the selected item and its border (50).
  const int32_t c = system_color(syscolor::ActiveCaption);
  MenuStyle m;
  m.bar = blend(c, 10);
  m.hot_item = blend(c, 30);
  m.selected_item = blend(c, 50);
  m.selection_bar = blend(c, 25);
  m.selection_border = blend(c, 50);
  m.text = system_color(syscolor::MenuText);
  return m;
}
}  // namespace

WindowSpec frame_spec() {
  WindowSpec s;
  s.caption = t("uidemo - prozori i izveštaji");
  s.kind = WindowKind::Application;
  s.timer = 100;  // the clock in the status bar, once a second
  // Pane 1 takes the ready message and pane 2 the clock, matching the pane numbers passed by
  // show_clock and frame_main.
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
  s.icon = "truck.ico";
  s.toolbar = {tool("|<", kToolFirst, "Go to the First Page", "WAVCRFIRST.ICO"),
               tool("<", kToolPrior, "Go to the Prior Record", "WAVCRUP.ICO"),
               tool(">", kToolNext, "Go to the Next Record", "WAVCRDOWN.ICO"),
               tool(">|", kToolLast, "Go to the Last Page", "WAVCRLAST.ICO"),
               tool("Lista", kToolList, "Lista kupaca"), tool("Obrazac", kToolForm, "Obrazac")};
  return s;
}

// Parses the picture again on each call and writes the formatted time into status pane 2.
static void show_clock(Window& w) {
  vel::Picture p;
  vel::Picture::parse("@t04", &p);
  w.set_prop(0, Prop::Status, vel::format(p, vel::clock_now()), 2);
}

static void report_to_pdf() {
  auto doc = customer_report();
  // A return of 0 means the file was written; any other value shows error_text in the message box.
  const int rc = render_report(doc, {ReportOutput::Target::Pdf, "uidemo.pdf"});
  if (rc == 0)
    message_box(t("Izveštaj (") + std::to_string(doc->pages.size()) + t(" strane) je zapisan u uidemo.pdf."),
                t("Izveštaj"), Icon::Information);
  else
    message_box(t("Izveštaj nije zapisan: ") + std::string(vel::error_text()), t("Izveštaj"), Icon::Hand);
}

void splash_window() {
  WindowSpec s;
  s.frameless = true;
  s.at = {0, 0, 170, 70};
  // The first Timer event closes the splash, so it stays up for one timer period unless the frame
  // closes it sooner.
  s.timer = 300;  // three seconds
  s.background = 0x00F5E9DC;
  ControlSpec panel{ControlType::Panel, 1};
  panel.at = {0, 0, 170, 70};
  ControlSpec title{ControlType::String, 2, "uidemo"};
  title.at = {12, 10, 150, 22};
  title.font = {"DejaVu Sans", 18, 700};
  title.color = 0x00804000;
  ControlSpec line{ControlType::Line, 3};
  line.at = {12, 36, 146, 0};
  line.color = 0x00804000;
  line.line_width = 2;
  ControlSpec what{ControlType::String, 4, t("prozori i izveštaji - verzija 1.0")};
  what.at = {12, 44, 150, 10};
  s.controls = {panel, title, line, what};
  Window w(s);
  while (w.accept())
    if (w.event() == ev::Timer) w.post(ev::CloseWindow);
}

void frame_main(bool open_children, int press) {
  Window w(frame_spec());
  // Holds start_thread's result; it is reset to 0 once the close is posted, so this loop closes
  // the splash at most once.
  int splash = 0;  // the splash window's thread while it is up
  while (w.accept()) {
    // the first choice in the frame closes the splash
    if (splash && w.event() == ev::Accepted) {
      // Done before the switch, so the same Accepted event still runs its menu or tool action
      // below.
      post(ev::CloseWindow, 0, splash);
      splash = 0;
    }
    switch (w.event()) {
      case ev::OpenWindow:
        w.set_menu_style(automatic_menu_style());
        splash = vel::start_thread(splash_window, 0, "splash");
        // Posted instead of done here, so the status text is set on a later pass of the loop,
        // after the rest of this opening work.
        w.post(kMoveOntoDesktop);
        show_clock(w);
        if (open_children) {
          // Each child runs its own event loop on a new thread while the frame's loop keeps
          // running.
          vel::start_thread(list_window, 25000, "list");
          vel::start_thread(form_window, 25000, "form");
        }
        // The --press id is posted as if that menu entry had been chosen.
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
          // Every choice starts another thread, so each choice opens one more window.
          case kMenuList: case kToolList: vel::start_thread(list_window, 25000, "list"); break;
          case kMenuForm: case kToolForm: vel::start_thread(form_window, 25000, "form"); break;
          // Preview renders here on the frame's thread; the PDF entry also reports its result in a
          // message box.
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
          case kToolFirst: case kToolPrior: case kToolNext: case kToolLast:
            // Toolbar buttons act on the active child window, on its own thread.
            forward_to_active_child(w, w.accepted());
            break;
        }
        break;
    }
  }
}

}  // namespace uidemo
