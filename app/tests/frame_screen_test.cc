// The frame under the Qt front on the offscreen platform: what a person would see,
// checked widget by widget, and a screenshot kept when VEL_KEEP_SCREENSHOTS names a
// folder.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <set>

#include "app/tests/frame_fixture.h"
#include "runtime/qt/qt_front.h"
#include "runtime/qt/tests/qt_test_util.h"
#include "runtime/qt/window_host.h"
#include "runtime/ui/events.h"
#include "runtime/ui/window.h"

namespace zok::test {
namespace {

using vel::qt::WindowHost;
using vel::qt::testing::pump_until;
namespace ui = vel::ui;

class FrameOnScreen : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // Replaces the recording front installed by the base SetUp, so what the frame shows goes to
    // real Qt widgets.
    ui::set_front(&qt_);
  }
  void TearDown() override {
    // Pumps Qt events while it waits, so the frame's windows can close; after this the base
    // TearDown finds the frame done and skips close_frame.
    if (!frame_done()) {
      ui::post(ui::ev::CloseWindow, 0, frame_thread);
      EXPECT_TRUE(pump_until([&] { return frame_done(); }, 20000));
    }
    FrameTest::TearDown();
  }
  WindowHost* frame_host() {
    for (WindowHost* h : qt_.hosts())
      if (h->windowTitle() == QString::fromUtf8("ZOK 1.1.10 - Kafilerija Šabac (2024)")) return h;
    return nullptr;
  }

  QApplication* app_ = vel::qt::testing::app();
  vel::qt::QtFront qt_;
};

TEST_F(FrameOnScreen, MenuToolbarAndCaptionAsTheUserSeesThem) {
  start_frame();
  ASSERT_TRUE(pump_until([&] { return frame_host() != nullptr; }, 20000));
  WindowHost* frame = frame_host();
  QStringList menus;
  for (QAction* a : frame->menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, QStringList({"&File", "&Edit", "Maticni podaci", "Pregledi", "&Window", "&Help"}));
  QStringList pregledi;
  // Index 3 is "Pregledi", the fourth menu in the list checked above.
  for (QAction* a : frame->menuBar()->actions()[3]->menu()->actions()) pregledi << a->text();
  EXPECT_EQ(pregledi, QStringList({QString::fromUtf8("Evidencija o količini dopremljenih otpadata"),
                                   QString::fromUtf8("Evidencija-ušne markice (obrazac 3)"),
                                   QString::fromUtf8("Spisak ušnih markica")}));
  auto* bar = frame->findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 13);
  EXPECT_EQ(bar->actions()[0]->toolTip(), "Go to the First Page");
  EXPECT_EQ(bar->actions()[12]->toolTip(), "Get Help");
  // A button with neither an icon nor text would show up as an empty square.
  for (QAction* a : bar->actions()) EXPECT_FALSE(a->icon().isNull() && a->text().isEmpty()) << "a blank button";
  // Let the splash go, then look at the frame.
  ui::post(ui::ev::Accepted, 0, frame_thread);
  // The result is not checked; the grab is taken even if the splash is still there.
  pump_until([&] { return qt_.hosts().size() == 1; }, 5000);
  const QImage img = frame->grab().toImage();
  std::set<QRgb> colours;
  // Every third pixel is sampled; more than eight distinct colours means the frame drew more than
  // a plain background.
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3) colours.insert(img.pixel(x, y));
  EXPECT_GT(colours.size(), 8u) << "the frame shows next to nothing";
  vel::qt::testing::keep_screenshot(frame, "zok_frame.png");
}

}  // namespace
}  // namespace zok::test
