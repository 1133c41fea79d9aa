// The Qt front on the offscreen platform: a window of the model shown as widgets,
// input from the widgets reaching the procedure, message boxes and pop-up menus
// answered by clicking them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <thread>

#include "runtime/core/text.h"
#include "runtime/qt/form.h"
#include "runtime/qt/qt_front.h"
#include "runtime/qt/tests/qt_test_util.h"
#include "runtime/qt/window_host.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/window.h"

namespace vel::qt {
namespace {

using testing::pump_until;

class FrontTest : public ::testing::Test {
 protected:
  // Routes the ui calls of the test's procedures to front_ while the test runs. TearDown clears
  // the route before front_ is destroyed and runs any events still pending, so none of them
  // reaches the next test.
  void SetUp() override { ui::set_front(&front_); }
  void TearDown() override {
    ui::set_front(nullptr);
    QApplication::processEvents();
  }
  // Returns null unless the front holds exactly one host, so waiting on it also waits out any
  // second window.
  WindowHost* only_host() {
    auto h = front_.hosts();
    return h.size() == 1 ? h[0] : nullptr;
  }
  QApplication* app_ = testing::app();  // before the front, which connects to it
  QtFront front_;
};

TEST_F(FrontTest, WidgetsShowTheModelAndInputComesBack) {
  std::atomic<int> accepted{0};
  std::atomic<int32_t> amount{0};
  std::atomic<bool> done{false};
  // The procedure runs on a runtime thread of its own while this thread pumps Qt. The atomics are
  // how the test reads what the procedure saw.
  int thread = start_thread([&] {
    int32_t value = 1234;
    char name[20];
    // The model keeps text in CP1250, and the window title and entry are expected back as the same
    // letters in UTF-8.
    set_string_field(name, sizeof name, utf8_to_cp1250("Šabac"));
    ui::WindowSpec s;
    s.caption = utf8_to_cp1250("Probni prozor čćž");
    s.at = {0, 0, 200, 80};
    ui::ControlSpec e{ui::ControlType::Entry, 1};
    e.use = {Type::Long, &value, 4, 0};
    e.picture = "@n_8";
    e.at = {10, 10, 60, 12};
    ui::ControlSpec n{ui::ControlType::Entry, 2};
    n.use = {Type::String, name, sizeof name, 0};
    n.picture = "@s20";
    n.at = {10, 26, 100, 12};
    ui::ControlSpec b{ui::ControlType::Button, 3, "&OK"};
    b.at = {10, 50, 50, 14};
    ui::ControlSpec st{ui::ControlType::String, 4, "ready"};
    st.at = {80, 50, 100, 10};
    s.controls = {e, n, b, st};
    ui::Window w(s);
    // Each pass of accept returns after one event. Button 3 copies the entry's value out and
    // changes label 4's text, which the test then waits for.
    while (w.accept()) {
      if (w.accepted() == 3) {
        ++accepted;
        amount = value;
        w.set_prop(4, ui::Prop::Text, "pressed");
      }
    }
    done = true;
  });
  ASSERT_TRUE(pump_until([&] { return only_host() && only_host()->isVisible(); }));
  WindowHost* h = only_host();
  EXPECT_EQ(h->windowTitle(), QString::fromUtf8("Probni prozor čćž"));
  auto* entry = qobject_cast<QLineEdit*>(h->form()->widget(1));
  auto* name = qobject_cast<QLineEdit*>(h->form()->widget(2));
  auto* button = qobject_cast<QPushButton*>(h->form()->widget(3));
  auto* label = qobject_cast<QLabel*>(h->form()->widget(4));
  ASSERT_TRUE(entry && name && button && label);
  EXPECT_EQ(entry->text(), "1234");
  EXPECT_EQ(name->text(), QString::fromUtf8("Šabac"));
  EXPECT_EQ(button->text(), "&OK");
  // Positions are given in dialog units, and dlu_rect converts them with the scale that was set
  // from the test font.
  EXPECT_EQ(entry->geometry(), dlu_rect({10, 10, 60, 12}));

  // The user types into the entry and presses the button.
  entry->setFocus();
  entry->setText("98765");
  // setText does not emit textEdited, so the signal is sent by hand, as a user's typing would send
  // it.
  emit entry->textEdited("98765");
  button->click();
  ASSERT_TRUE(pump_until([&] { return accepted.load() == 1; }));
  EXPECT_EQ(amount.load(), 98765);  // the entry was completed before the press
  ASSERT_TRUE(pump_until([&] { return label->text() == "pressed"; }));
  EXPECT_EQ(entry->text(), "98765");

  // The close box asks the procedure, which lets the window close.
  h->close();
  // Waits both for the procedure to leave its loop and for the front to drop its host.
  ASSERT_TRUE(pump_until([&] { return done.load() && front_.hosts().empty(); }));
  join_thread(thread, 5000);
}

// Dialogs run their own event loop, so the test answers them from inside it: a
// timer looks for the dialog and clicks it.
TEST_F(FrontTest, MessageBoxAndPopupAreAnsweredByClicks) {
  std::atomic<int> box_answer{-1}, popup_answer{-1};
  QString box_text, box_title, default_text;
  bool popup_seen = false;
  QTimer clicker;
  // A dialog runs a nested event loop, so this timer keeps firing inside it every 10 ms and acts
  // on whichever modal box or popup is showing.
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      box_text = box->text();
      box_title = box->windowTitle();
      // No is the default passed to message_box, so its button text is what the test expects here.
      if (box->defaultButton()) default_text = box->defaultButton()->text();
      for (QAbstractButton* b : box->buttons())
        if (b->text() == "&Yes") b->click();
    }
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      popup_seen = true;
      for (QAction* a : menu->actions())
        if (a->menu())
          for (QAction* sub : a->menu()->actions())
            if (sub->text() == "Other") {
              // Triggering the submenu action answers the popup. Closing the top menu then ends
              // its loop, and return stops the scan.
              sub->trigger();
              menu->close();
              return;
            }
    }
  });
  clicker.start(10);
  int thread = start_thread([&] {
    // The '|' in the text is expected back as a line break in the box.
    box_answer = ui::message_box("Obrisati?|Drugi red", "Brisanje", ui::Icon::Question,
                                 ui::button::Yes | ui::button::No, ui::button::No);
    popup_answer = ui::popup("&Insert|&Change|-|Formati{+Default|Other}|~&Delete");
  });
  // popup_answer is set after box_answer on the same thread, so once it changes, both answers are
  // in.
  ASSERT_TRUE(pump_until([&] { return popup_answer.load() != -1; }));
  EXPECT_EQ(box_text, "Obrisati?\nDrugi red");
  EXPECT_EQ(box_title, "Brisanje");
  EXPECT_EQ(default_text, "&No");
  EXPECT_EQ(box_answer.load(), ui::button::Yes);
  EXPECT_TRUE(popup_seen);
  // The test expects 4 as the number of the Other item inside the Formati submenu.
  EXPECT_EQ(popup_answer.load(), 4);
  join_thread(thread, 5000);
}

}  // namespace
}  // namespace vel::qt
