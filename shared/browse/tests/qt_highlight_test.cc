// The highlighting on a real screen (the Qt front on the offscreen platform): the
// frame and the "»" really show around the focused entry, follow the focus, turn red
// for a required entry, and the entry left behind looks as before. Screenshots are
// kept with VEL_KEEP_SCREENSHOTS=<folder>.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <memory>

#include "runtime/core/text.h"
#include "runtime/qt/form.h"
#include "runtime/qt/qt_front.h"
#include "runtime/qt/shapes.h"
#include "runtime/qt/tests/remote_window.h"
#include "runtime/qt/units.h"
#include "runtime/qt/window_host.h"
#include "runtime/ui/input.h"
#include "shared/browse/tests/browse_test_util.h"
#include "shared/browse/touch_input.h"
#include "shared/browse/window_aids.h"

namespace vel::browse {
namespace {

using qt::testing::pump_until;
using qt::testing::RemoteWindow;
namespace ui = vel::ui;

using testing::kPassword;
using testing::kServer;
using testing::kUser;

// The login window with its prompts.
ui::WindowSpec login() {
  ui::WindowSpec s = testing::login_spec();
  int y = 12;
  for (const char* text : {"Server:", "Korisnik:", "Lozinka:"}) {
    ui::ControlSpec p{ui::ControlType::Prompt, 0, text};
    p.at = {8, y, 40, 10};
    s.controls.push_back(p);
    y += 20;
  }
  return s;
}

class QtHighlightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_touch_probe([] { return false; });
    ui::set_front(&front_);
  }
  void TearDown() override {
    ui::set_front(nullptr);
    QApplication::processEvents();
    set_touch_probe(nullptr);
  }
  QApplication* app_ = qt::testing::app();
  qt::QtFront front_;
};

TEST_F(QtHighlightTest, FrameAndIndicatorShowAroundTheFocusedEntry) {
  // the aids are attached as the window opens, on its own thread
  auto aids = std::make_shared<std::unique_ptr<WindowAids>>();
  RemoteWindow win(login(), [aids](ui::Window& w) {
    if (w.event() == ui::ev::OpenWindow) *aids = attach_highlighter(w);
  });
  qt::WindowHost* host = nullptr;
  ASSERT_TRUE(pump_until([&] { return (host = front_.host(win.id())) && host->isVisible(); }));
  qt::Form* form = host->form();
  int box = 0, sign = 0;
  ASSERT_TRUE(win.run([&](ui::Window&) {
    box = (*aids)->highlighter().box();
    sign = (*aids)->highlighter().indicator();
  }));
  ASSERT_NE(box, 0);

  struct Step {
    int entry, y;
    QColor fill;
    const char* shot;
  } steps[] = {{kServer, 10, QColor(255, 255, 0), "highlight_server.png"},
               {kUser, 30, QColor(255, 255, 0), "highlight_user.png"},
               {kPassword, 50, QColor(255, 0, 0), "highlight_password_required.png"}};
  int previous = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.shot);
    if (previous) ASSERT_TRUE(ui::input_key(win.id(), ui::key::Enter));
    qt::ShapeWidget* frame = nullptr;
    QLabel* indicator = nullptr;
    QLineEdit* entry = nullptr;
    const QRect around = qt::dlu_rect({58, s.y - 2, 104, 16});
    // the widgets come when the screen hears of the controls: looked up each time
    ASSERT_TRUE(pump_until([&] {
      frame = dynamic_cast<qt::ShapeWidget*>(form->widget(box));
      indicator = qobject_cast<QLabel*>(form->widget(sign));
      entry = qobject_cast<QLineEdit*>(form->widget(s.entry));
      return frame && frame->isVisible() && entry && frame->geometry() == around && frame->fill() == s.fill &&
             indicator && indicator->isVisible() && entry->font().bold();
    }));
    EXPECT_EQ(frame->border(), QColor(0, 0, 0));
    EXPECT_EQ(indicator->text(), QString::fromUtf8("»"));
    EXPECT_EQ(indicator->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(indicator->geometry().topLeft(), qt::dlu_rect({52, s.y, 1, 1}).topLeft());
    EXPECT_EQ(entry->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_LT(form->children().indexOf(frame), form->children().indexOf(entry));  // behind it
    // on the screen: the black border, then the frame's colour up to the entry
    const QImage img = form->grab().toImage();
    const QRect er = entry->geometry();
    const int mid_y = er.center().y();
    EXPECT_EQ(QColor(img.pixel(around.left(), mid_y)), QColor(0, 0, 0));
    ASSERT_GE(er.left() - around.left(), 3);
    EXPECT_EQ(QColor(img.pixel(around.left() + 2, mid_y)), s.fill);
    EXPECT_EQ(QColor(img.pixel(around.center().x(), around.top())), QColor(0, 0, 0));
    if (previous) {
      auto* left = qobject_cast<QLineEdit*>(form->widget(previous));
      EXPECT_FALSE(left->font().bold());
      EXPECT_NE(left->palette().color(QPalette::Base), QColor(255, 255, 0));
    }
    qt::testing::keep_screenshot(host, s.shot);
    previous = s.entry;
  }
  // onto "&Connect": no frame, no indicator
  ASSERT_TRUE(ui::input_key(win.id(), ui::key::Tab));
  ASSERT_TRUE(pump_until([&] { return !form->widget(box)->isVisible() && !form->widget(sign)->isVisible(); }));
  qt::testing::keep_screenshot(host, "highlight_button.png");
  ASSERT_TRUE(win.run([&](ui::Window&) { aids->reset(); }));
}

}  // namespace
}  // namespace vel::browse
