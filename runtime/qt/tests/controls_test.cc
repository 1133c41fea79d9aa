// The Qt front on the offscreen platform with what procedures do to an open window:
// controls made, moved and removed at run time (a focus frame and its indicator),
// texts measured with the real font, the window placed by the program, the menu
// bar's colours, windows never shown or shown without a frame, header double clicks
// and columns sized by the user.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <atomic>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTableWidget>

#include "runtime/core/text.h"
#include "runtime/qt/form.h"
#include "runtime/qt/list_box.h"
#include "runtime/qt/qt_front.h"
#include "runtime/qt/shapes.h"
#include "runtime/qt/tests/remote_window.h"
#include "runtime/qt/window_host.h"
#include "runtime/ui/tests/test_util.h"

namespace vel::qt {
namespace {

using testing::pump_until;
using testing::RemoteWindow;

// Model colours as numbers; the expectations below show 0x00FFFF arriving as QColor(255, 255, 0),
// the low byte being red.
constexpr int32_t kYellow = 0x00FFFF, kGrey = 0x808080;

class ControlsTest : public ::testing::Test {
 protected:
  // Every RemoteWindow made in a test reports to this fixture's front.
  void SetUp() override { ui::set_front(&front_); }
  void TearDown() override {
    ui::set_front(nullptr);
    // Lets calls already queued to the front run out before the next test.
    QApplication::processEvents();
  }
  WindowHost* shown(uint64_t id) {
    WindowHost* h = nullptr;
    // If the wait runs out, h keeps whatever host was found last, which may be null or not yet
    // visible.
    pump_until([&] { return (h = front_.host(id)) && h->isVisible(); });
    return h;
  }
  // Declared before front_ so the application exists when the front is constructed.
  QApplication* app_ = testing::app();
  QtFront front_;
};

// Controls 1 and 2 are entries (2 required) and 3 is a button; the tests refer to them by these
// ids.
ui::WindowSpec login() {
  ui::WindowSpec s;
  s.caption = "Prijava";
  s.at = {0, 0, 200, 90};
  ui::ControlSpec server{ui::ControlType::Entry, 1};
  server.at = {40, 20, 100, 12};
  ui::ControlSpec user{ui::ControlType::Entry, 2};
  user.at = {40, 40, 100, 12};
  user.required = true;
  ui::ControlSpec connect{ui::ControlType::Button, 3, "&Connect"};
  connect.at = {40, 64, 60, 14};
  s.controls = {server, user, connect};
  return s;
}

TEST_F(ControlsTest, AFocusFrameAndIndicatorMadeAtRunTimeShowAsAsked) {
  RemoteWindow win(login());
  WindowHost* h = shown(win.id());
  ASSERT_NE(h, nullptr);
  Form* form = h->form();
  // around is the entry grown by 2 units on each side, the frame drawn around it.
  const ui::Rect entry_at{40, 20, 100, 12}, around{38, 18, 104, 16};
  int box = 0, mark = 0;
  // what the field highlighting does when the first entry gets the focus
  ASSERT_TRUE(win.run([&](ui::Window& w) {
    box = w.create_control(ui::ControlType::Box);
    w.set_position(box, around.x, around.y, around.w, around.h);
    w.set_prop(box, ui::Prop::Color, "0");
    w.set_prop(box, ui::Prop::Fill, std::to_string(kYellow));
    w.set_prop(box, ui::Prop::LineWidth, "2");
    mark = w.create_control(ui::ControlType::String);
    // Model texts are Windows-1250, so the mark is converted to it here and expected back as UTF-8
    // on the label.
    w.set_prop(mark, ui::Prop::Text, utf8_to_cp1250("»"));
    w.set_prop(mark, ui::Prop::Color, std::to_string(kGrey));
    // Eight units left of the entry at x 40 puts the mark at x 32, as checked below.
    w.set_position(mark, entry_at.x - 8, entry_at.y, 6, 10);
    w.set_prop(1, ui::Prop::Background, std::to_string(kYellow));
    w.set_prop(1, ui::Prop::FontStyle, "700");
    w.unhide(box, mark);
  }));
  ASSERT_TRUE(pump_until([&] { return form->widget(box) && form->widget(box)->isVisible() &&
                                      form->widget(mark) && form->widget(mark)->isVisible(); }));
  auto* frame = dynamic_cast<ShapeWidget*>(form->widget(box));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->geometry(), dlu_rect(around));
  EXPECT_EQ(frame->border(), QColor(0, 0, 0));
  EXPECT_EQ(frame->fill(), QColor(255, 255, 0));
  EXPECT_EQ(frame->line_width(), 2);
  auto* indicator = qobject_cast<QLabel*>(form->widget(mark));
  ASSERT_NE(indicator, nullptr);
  EXPECT_EQ(indicator->text(), QString::fromUtf8("»"));
  EXPECT_EQ(indicator->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(indicator->geometry(), dlu_rect({32, 20, 6, 10}));
  auto* entry = qobject_cast<QLineEdit*>(form->widget(1));
  EXPECT_EQ(entry->palette().color(QPalette::Base), QColor(255, 255, 0));
  EXPECT_TRUE(entry->font().bold());
  // the frame lies behind the entry it surrounds
  EXPECT_LT(form->children().indexOf(frame), form->children().indexOf(entry));

  // on the screen: a black border, yellow between it and the entry
  const QImage img = form->grab().toImage();
  const QRect fr = frame->geometry(), er = entry->geometry();
  const int mid_y = er.center().y();
  EXPECT_EQ(QColor(img.pixel(fr.left(), mid_y)), QColor(0, 0, 0));
  // With a 2-pixel border, pixel left + 2 is the first one of fill; this check makes sure that
  // pixel still lies outside the entry.
  ASSERT_GE(er.left() - fr.left(), 3);
  EXPECT_EQ(QColor(img.pixel(fr.left() + 2, mid_y)), QColor(255, 255, 0));
  testing::keep_screenshot(h, "controls_focus_frame.png");

  // the focus moves on: the frame follows, then goes
  ASSERT_TRUE(win.run([&](ui::Window& w) { w.set_position(box, around.x, 38); }));
  ASSERT_TRUE(pump_until([&] { return frame->geometry().top() == dlu_y(38); }));
  ASSERT_TRUE(win.run([&](ui::Window& w) {
    // Each destroy reports one control removed.
    EXPECT_EQ(w.destroy_control(box), 1);
    EXPECT_EQ(w.destroy_control(mark), 1);
  }));
  ASSERT_TRUE(pump_until([&] { return !form->widget(box) && !form->widget(mark); }));
  EXPECT_EQ(form->state(box), nullptr);
}

TEST_F(ControlsTest, MadeListAndTabAreShownLikeDeclaredOnes) {
  ui::WindowSpec s = login();
  ui::ControlSpec sheet{ui::ControlType::Sheet, 10};
  sheet.at = {4, 4, 190, 60};
  s.controls.push_back(sheet);
  // A thousand generated rows; the first row's first column reads "1", as checked below.
  ui::testing::GeneratedRows rows(1000);
  RemoteWindow win(s);
  WindowHost* h = shown(win.id());
  ASSERT_NE(h, nullptr);
  int list = 0, tab = 0;
  ASSERT_TRUE(win.run([&](ui::Window& w) {
    // The tab is made inside the sheet (control 10), and the list inside that tab.
    tab = w.create_control(ui::ControlType::Tab, 10);
    w.set_prop(tab, ui::Prop::Text, "&Nova");
    list = w.create_control(ui::ControlType::List, tab);
    w.set_rows(list, &rows);
    w.set_prop(list, ui::Prop::Format, "40R~Broj~@n_6@80L~Naziv~@s20@");
    w.set_position(list, 10, 20, 150, 40);
    w.unhide(tab, list);
  }));
  // The list may not exist yet, so the wait below looks it up again on each pass.
  auto* box = dynamic_cast<ListBox*>(h->form()->widget(list));
  ASSERT_TRUE(pump_until([&] { return (box = dynamic_cast<ListBox*>(h->form()->widget(list))) &&
                                      box->isVisible() && box->table()->rowCount() > 0; }));
  EXPECT_EQ(box->table()->horizontalHeaderItem(1)->text(), "Naziv");
  EXPECT_EQ(box->table()->item(0, 0)->text(), "1");
  auto* tabs = qobject_cast<QTabWidget*>(h->form()->widget(10));
  ASSERT_EQ(tabs->count(), 1);
  EXPECT_EQ(tabs->tabText(0), "&Nova");
  // Destroying the tab removes two controls: the tab and the list inside it.
  ASSERT_TRUE(win.run([&](ui::Window& w) { EXPECT_EQ(w.destroy_control(tab), 2); }));
  ASSERT_TRUE(pump_until([&] { return tabs->count() == 0 && !h->form()->widget(list); }));
}

TEST_F(ControlsTest, TextsAreMeasuredWithTheRealFont) {
  ui::Font plain{"DejaVu Sans", 9, 400, false, false};
  ui::Font bold = plain;
  bold.weight = 700;
  const std::vector<std::string> texts = {utf8_to_cp1250("Šifra kupca"), "", "WWWW\nii", "00042"};
  // The expected size: the widest line's advance, and one line's height plus a line spacing for
  // each further line, each rounded up to dialog units; "WWWW\nii" is therefore taller than the
  // one-line "00042", and the empty text is 0 wide.
  auto expect = [&](const ui::Font& f) {
    const QFontMetrics fm(font_of(f, QApplication::font()));
    std::vector<ui::TextSize> out;
    for (const std::string& t : texts) {
      const QStringList lines = qstr(t).split('\n');
      int wide = 0;
      for (const QString& l : lines) wide = std::max(wide, fm.horizontalAdvance(l));
      out.push_back({px_to_dlu_x_up(wide), px_to_dlu_y_up(fm.height() + (lines.size() - 1) * fm.lineSpacing())});
    }
    return out;
  };
  // from a runtime thread: the front answers it while the thread waits
  std::vector<ui::TextSize> got_plain, got_bold;
  std::atomic<bool> done{false};
  // The runtime thread blocks until the Qt thread answers, so the test keeps pumping Qt events
  // until it is done.
  const int t = start_thread([&] {
    got_plain = ui::measure_texts(plain, texts);
    got_bold = ui::measure_texts(bold, texts);
    done = true;
  });
  ASSERT_TRUE(pump_until([&] { return done.load(); }));
  join_thread(t, 5000);
  EXPECT_EQ(got_plain, expect(plain));
  EXPECT_EQ(got_bold, expect(bold));
  EXPECT_GT(got_bold[0].width, got_plain[0].width);
  EXPECT_EQ(got_plain[1].width, 0);
  EXPECT_GT(got_plain[2].height, got_plain[3].height);  // two lines
  // asked on the Qt thread itself: answered at once, not queued to itself
  EXPECT_EQ(ui::measure_text(plain, texts[0]), expect(plain)[0]);
  // a window's control: its text in its font
  RemoteWindow win(login());
  int width = 0;
  ASSERT_TRUE(win.run([&](ui::Window& w) {
    w.set_prop(3, ui::Prop::FontName, "DejaVu Sans");
    w.set_prop(3, ui::Prop::FontSize, "9");
    w.set_prop(3, ui::Prop::Text, texts[0]);
    // The control is given the same font as plain, so its text width must match the measured one.
    width = static_cast<int>(w.prop_int(3, ui::Prop::TextWidth));
  }));
  EXPECT_EQ(width, expect(plain)[0].width);
}

TEST_F(ControlsTest, TheProgramPlacesItsWindowAndColoursItsMenuBar) {
  ui::WindowSpec s = login();
  ui::MenuSpec exit, file;
  exit.text = "E&xit";
  exit.id = 50;
  file.text = "&File";
  file.items = {exit};
  s.menubar = {file};
  RemoteWindow win(s);
  WindowHost* h = shown(win.id());
  ASSERT_NE(h, nullptr);
  // restored from the settings: place and client size in dialog units
  ASSERT_TRUE(win.run([&](ui::Window& w) {
    w.set_prop(0, ui::Prop::Xpos, "60");
    // kKeep leaves x at the 60 just set, so the window ends at (60, 50).
    w.set_position(0, ui::Window::kKeep, 50, 220, 110);
  }));
  // The size given is the client area, checked on the central widget and not the whole window with
  // its menu bar.
  ASSERT_TRUE(pump_until([&] { return h->centralWidget()->size() == QSize(dlu_x(220), dlu_y(110)); }));
  EXPECT_EQ(h->pos(), QPoint(dlu_x(60), dlu_y(50)));
  // the program's own move is not reported back as the user's
  pump_until([] { return false; }, 100);
  EXPECT_FALSE(win.saw(ui::ev::Sized));
  EXPECT_FALSE(win.saw(ui::ev::Moved));

  ui::MenuStyle style;
  style.bar = 0x00D0F0FF;  // a light yellow
  style.text = 0x00000080;
  ASSERT_TRUE(win.run([&](ui::Window& w) { EXPECT_TRUE(w.set_menu_style(style)); }));
  ASSERT_TRUE(pump_until([&] { return !h->menuBar()->styleSheet().isEmpty(); }));
  const QImage bar = h->menuBar()->grab().toImage();
  // A pixel near the bar's right end, past the menu titles; the test expects the bar's value
  // 0x00D0F0FF to show with its low byte as red.
  EXPECT_EQ(QColor(bar.pixel(bar.width() - 3, bar.height() / 2)), QColor(0xFF, 0xF0, 0xD0));
  // An empty style removes the style sheet and brings back the platform's look.
  ASSERT_TRUE(win.run([&](ui::Window& w) { w.set_menu_style({}); }));
  EXPECT_TRUE(pump_until([&] { return h->menuBar()->styleSheet().isEmpty(); }));
}

TEST_F(ControlsTest, HiddenWindowsStayOffTheScreenAndSplashesHaveNoFrame) {
  ui::WindowSpec splash;
  splash.caption = "Splash";
  splash.frameless = true;
  splash.at = {0, 0, 120, 60};
  RemoteWindow shown_splash(splash);
  WindowHost* h = shown(shown_splash.id());
  ASSERT_NE(h, nullptr);
  // A frameless spec must reach Qt as the frameless window flag.
  EXPECT_TRUE(h->windowFlags() & Qt::FramelessWindowHint);

  // a list format checked on a list box of a window nobody sees
  RemoteWindow browse(login());
  ASSERT_NE(shown(browse.id()), nullptr);
  std::string read_back;
  bool refused = false;
  // The hidden window is made from inside browse's own run, as a procedure would do.
  ASSERT_TRUE(browse.run([&](ui::Window&) {
    ui::WindowSpec dummy;
    dummy.caption = "Dummy";
    dummy.hidden = true;
    ui::ControlSpec list{ui::ControlType::List, 1, "Dummy listbox for FORMAT"};
    dummy.controls = {list};
    ui::Window d(dummy);
    d.accept();  // the screen is told of it, and shows nothing
    d.set_prop(1, ui::Prop::Format, "[40L~a~30R~b~]~G~20L~c~");
    // Column header 3 and group header 1 read back from the format: "c" and "G".
    read_back = d.prop(1, ui::Prop::ColHeader, 3) + "/" + d.prop(1, ui::Prop::GroupHeader, 1);
    // A format with an opening bracket that is never closed is refused and set_prop returns false.
    refused = !d.set_prop(1, ui::Prop::Format, "[40L~a~");
  }));
  EXPECT_EQ(read_back, "c/G");
  EXPECT_TRUE(refused);
  pump_until([] { return false; }, 50);
  // The hidden window must never get a host with its title.
  for (WindowHost* w : front_.hosts()) EXPECT_NE(w->windowTitle(), "Dummy");
  // Its owner stays enabled after the hidden window is gone.
  EXPECT_TRUE(front_.host(browse.id())->isEnabled());
}

TEST_F(ControlsTest, HeaderDoubleClickAlertsAndUserSizedColumnsReachTheFormat) {
  ui::testing::GeneratedRows rows(100);
  ui::WindowSpec s;
  s.at = {0, 0, 220, 120};
  ui::ControlSpec list{ui::ControlType::List, 1};
  list.at = {4, 4, 210, 100};
  list.from = &rows;
  list.format = "40R~Broj~M@n_6@80L~Naziv~@s20@";
  // A left double click is an alert key for this list, which is what makes the header double click
  // raise AlertKey.
  list.alerts = {ui::key::MouseLeft2};
  s.controls = {list};
  int zone = 0, column = 0;
  RemoteWindow win(s, [&](ui::Window& w) {
    // The handler records where the alert came from while the list still holds it.
    if (w.event() == ui::ev::AlertKey) {
      zone = static_cast<int>(w.prop_int(1, ui::Prop::ListZone));
      column = static_cast<int>(w.prop_int(1, ui::Prop::ListColumn));
    }
  });
  WindowHost* h = shown(win.id());
  ASSERT_NE(h, nullptr);
  auto* box = dynamic_cast<ListBox*>(h->form()->widget(1));
  ASSERT_TRUE(pump_until([&] { return box->table()->rowCount() > 0; }));
  QHeaderView* header = box->table()->horizontalHeader();
  // The "M" after the first column's header makes it resizable by the user; the second column has
  // none and stays fixed.
  EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Interactive);  // "M"
  EXPECT_EQ(header->sectionResizeMode(1), QHeaderView::Fixed);

  // Emitted directly, as Qt does on a real double click, for the second section.
  emit header->sectionDoubleClicked(1);
  ASSERT_TRUE(pump_until([&] { return win.saw(ui::ev::AlertKey, 1); }));
  EXPECT_EQ(zone, ui::Input::kZoneHeader);
  // Section 1, counted from zero, is reported as column 2, counted from one.
  EXPECT_EQ(column, 2);
  EXPECT_FALSE(win.saw(ui::ev::Accepted, 1));

  // The new width reaches the model's format as 60 units in place of 40, and the rest of the
  // format stays as it was.
  header->resizeSection(0, dlu_x(60));  // as the user drags it
  std::string format;
  // Each pass reads the format again through the window's own thread until the change has arrived.
  ASSERT_TRUE(pump_until([&] {
    win.run([&](ui::Window& w) { format = w.prop(1, ui::Prop::Format); });
    return format == "60R~Broj~M@n_6@80L~Naziv~@s20@";
  })) << format;
  EXPECT_EQ(header->sectionSize(0), dlu_x(60));
}

}  // namespace
}  // namespace vel::qt
