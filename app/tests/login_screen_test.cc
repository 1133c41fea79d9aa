// The login window on a real screen (the Qt front on the offscreen platform): its
// texts, the password shown hidden. With VEL_KEEP_SCREENSHOTS=<folder> the picture
// "login.png" is kept for a person to look at.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/login.h"
#include "app/program.h"
#include "bransk/globals.h"
#include "runtime/qt/form.h"
#include "runtime/qt/qt_front.h"
#include "runtime/qt/tests/remote_window.h"
#include "runtime/qt/window_host.h"
#include "runtime/ui/input.h"

namespace zok {
namespace {

using vel::qt::testing::pump_until;

TEST(LoginScreen, ShowsItsTextsAndHidesThePassword) {
  // The shared QApplication from the test helpers, running on the offscreen platform.
  QApplication* app = vel::qt::testing::app();
  ASSERT_NE(app, nullptr);
  vel::qt::QtFront front;
  // Windows opened through the ui layer from here on go to this Qt front. It is unset at the end,
  // before front is destroyed.
  vel::ui::set_front(&front);
  bransk::set_global(ProgramCaption, "ZOK 1.1.10 - Kafilerija Demo (2026)           -");
  bransk::set_global(GLO_SERVER, "");
  bransk::set_global(bransk::GLO_NAME, "ana");
  {
    // Scoped, so the window closes before the front is unset.
    vel::qt::testing::RemoteWindow win(login_window_spec());
    vel::qt::WindowHost* host = nullptr;
    // Pumps Qt events until the front has a visible host for the window.
    ASSERT_TRUE(pump_until([&] { return (host = front.host(win.id())) && host->isVisible(); }));
    vel::qt::Form* form = host->form();
    // Typed through the ui layer, as the user thread in the other tests does. The widget then
    // shows it only after events are pumped.
    ASSERT_TRUE(vel::ui::input_text(win.id(), kLoginPassword, "tajna"));
    QLineEdit* password = nullptr;
    ASSERT_TRUE(pump_until([&] {
      password = qobject_cast<QLineEdit*>(form->widget(kLoginPassword));
      return password && password->text() == "tajna";
    }));
    // The typed password is held in a QLineEdit whose echo mode hides it, while the other entries
    // echo normally.
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(qobject_cast<QLineEdit*>(form->widget(kLoginServer))->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(qobject_cast<QLineEdit*>(form->widget(kLoginName))->text().trimmed(), "ana");
    EXPECT_EQ(qobject_cast<QPushButton*>(form->widget(kLoginConnect))->text(), "&Connect");
    EXPECT_EQ(qobject_cast<QGroupBox*>(form->widget(kLoginGroup))->title(), "Connection information");
    EXPECT_TRUE(qobject_cast<QLabel*>(form->widget(kLoginCaption))->text().startsWith("ZOK 1.1.10"));
    EXPECT_EQ(host->windowTitle(), "SQL Azure");
    vel::qt::testing::keep_screenshot(host, "login.png");
  }
  // Unset first, then pending Qt events are run, so nothing queued by the closed window outlives
  // the test.
  vel::ui::set_front(nullptr);
  QApplication::processEvents();
}

}  // namespace
}  // namespace zok
