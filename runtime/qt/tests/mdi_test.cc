// The frame with child windows on threads of their own, on the offscreen platform:
// toolbar icons, toolbar presses forwarded to the active child, the window menu's
// tile, cascade and arrange icons, and icons in pop-up menus.
#include <gtest/gtest.h>

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <atomic>
#include <map>

#include "runtime/core/text.h"
#include "runtime/qt/form.h"
#include "runtime/qt/qt_front.h"
#include "runtime/qt/tests/remote_window.h"
#include "runtime/qt/window_host.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/mdi.h"

namespace vel::qt {
namespace {

using testing::pump_until;
using testing::RemoteWindow;

enum { kTile = 101, kCascade, kArrange, kFirst = 3001, kList };

class MdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(icons_.ok());
    // an icon file of our own, found without regard to case through VEL_ICON_PATH
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(QString::fromStdString(icons_.file("mdi_test_list.png"))));
    qputenv("VEL_ICON_PATH", QByteArray::fromStdString("/nonexistent:" + icons_.path()));
    ui::set_front(&front_);
  }
  void TearDown() override {
    ui::set_front(nullptr);
    ui::set_active_window(0, 0);
    qunsetenv("VEL_ICON_PATH");
    QApplication::processEvents();
  }
  WindowHost* shown(uint64_t id) {
    WindowHost* h = nullptr;
    pump_until([&] { return (h = front_.host(id)) && h->isVisible(); });
    return h;
  }
  static ui::WindowSpec frame_spec() {
    ui::WindowSpec s;
    s.caption = "Frame";
    s.kind = ui::WindowKind::Application;
    s.at = {0, 0, 600, 400};
    auto item = [](const char* text, int id, ui::StdAction a) {
      ui::MenuSpec m;
      m.text = text;
      m.id = id;
      m.action = a;
      return m;
    };
    ui::MenuSpec window;
    window.text = "&Window";
    window.items = {item("T&ile", kTile, ui::StdAction::Tile), item("&Cascade", kCascade, ui::StdAction::Cascade),
                    item("&Arrange Icons", kArrange, ui::StdAction::ArrangeIcons)};
    s.menubar = {window};
    ui::ControlSpec first{ui::ControlType::Button, kFirst};
    first.icon = "WAVCRFIRST.ICO";
    first.tip = "Go to the First Page";
    ui::ControlSpec list{ui::ControlType::Button, kList, "Lista"};
    list.icon = "MDI_TEST_LIST.PNG";
    ui::ControlSpec text_only{ui::ControlType::Button, kList + 1, "Obrazac"};
    s.toolbar = {first, list, text_only};
    return s;
  }
  static ui::WindowSpec child_spec(const char* caption) {
    ui::WindowSpec s;
    s.caption = caption;
    s.kind = ui::WindowKind::MdiChild;
    s.at = {0, 0, 160, 80};
    s.controls = {ui::ControlSpec{ui::ControlType::Button, 1, "&OK"}};
    return s;
  }
  QAction* menu_action(WindowHost* h, const QString& text) {
    for (QAction* m : h->menuBar()->actions())
      if (m->menu())
        for (QAction* a : m->menu()->actions())
          if (a->text() == text) return a;
    return nullptr;
  }

  testing::TempDir icons_;
  QApplication* app_ = testing::app();
  QtFront front_;
};

TEST_F(MdiTest, ToolbarPressesGoToTheActiveChildAndTheWindowMenuArrangesThem) {
  std::atomic<int> handled_in_frame{0};
  RemoteWindow frame(frame_spec(), [&](ui::Window& w) {
    if (w.accepted() >= kFirst && !ui::forward_to_active_child(w, w.accepted())) ++handled_in_frame;
  });
  WindowHost* fh = shown(frame.id());
  ASSERT_NE(fh, nullptr);
  RemoteWindow a(child_spec("A")), b(child_spec("B"));
  WindowHost* ah = shown(a.id());
  WindowHost* bh = shown(b.id());
  ASSERT_TRUE(ah && bh);
  auto* sub_a = qobject_cast<QMdiSubWindow*>(ah->parentWidget());
  auto* sub_b = qobject_cast<QMdiSubWindow*>(bh->parentWidget());
  ASSERT_TRUE(sub_a && sub_b);
  QMdiArea* mdi = fh->mdi();
  EXPECT_EQ(mdi->subWindowList().size(), 2);

  // --- the toolbar: icons found by name, a file of our own, text where there is none
  auto* bar = fh->findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  const QList<QAction*> tools = bar->actions();
  ASSERT_EQ(tools.size(), 3);
  EXPECT_FALSE(tools[0]->icon().isNull());  // a stand-in for WAVCRFIRST.ICO
  EXPECT_EQ(tools[0]->toolTip(), "Go to the First Page");
  ASSERT_FALSE(tools[1]->icon().isNull());
  EXPECT_EQ(tools[1]->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(255, 0, 0));
  EXPECT_TRUE(tools[2]->icon().isNull());
  auto style = [&](QAction* act) { return qobject_cast<QToolButton*>(bar->widgetForAction(act))->toolButtonStyle(); };
  EXPECT_EQ(style(tools[0]), Qt::ToolButtonIconOnly);
  EXPECT_EQ(style(tools[2]), Qt::ToolButtonTextOnly);

  // --- presses forwarded to the thread of the child the user works in
  struct Step {
    const char* what;
    QMdiSubWindow* activate;
    RemoteWindow* receiver;  // null: the frame keeps it
  } steps[] = {{"A active", sub_a, &a}, {"B active", sub_b, &b}, {"no child active", nullptr, nullptr}};
  auto presses = [](const RemoteWindow& w) {
    int n = 0;
    for (const testing::SeenEvent& e : w.seen()) n += e.event == ui::ev::Accepted && e.field == kFirst;
    return n;
  };
  // A child whose thread is still opening its window takes the activation back when
  // it sets its first focus (as a focused control does on Windows): activate until it stays.
  auto activate = [&](QMdiSubWindow* sub, int thread) {
    for (int tries = 0; tries < 50; ++tries) {
      mdi->setActiveSubWindow(sub);
      if (!pump_until([&] { return ui::active_window_thread() == thread; }, 1000)) continue;
      pump_until([] { return false; }, 100);
      if (mdi->activeSubWindow() == sub && ui::active_window_thread() == thread) return true;
    }
    return false;
  };
  for (const Step& st : steps) {
    const int expect_thread = st.receiver ? st.receiver->thread() : 0;
    ASSERT_TRUE(activate(st.activate, expect_thread)) << st.what;
    const int frame_before = handled_in_frame, a_before = presses(a), b_before = presses(b);
    tools[0]->trigger();
    ASSERT_TRUE(pump_until([&] {
      return st.receiver ? presses(*st.receiver) > (st.receiver == &a ? a_before : b_before)
                         : handled_in_frame > frame_before;
    })) << st.what << ": frame " << handled_in_frame - frame_before << ", A " << presses(a) - a_before << ", B "
         << presses(b) - b_before << "; active thread " << ui::active_window_thread();
    pump_until([] { return false; }, 30);  // and nowhere else
    EXPECT_EQ(handled_in_frame.load(), frame_before + (st.receiver ? 0 : 1)) << st.what;
    EXPECT_EQ(presses(a), a_before + (st.receiver == &a ? 1 : 0)) << st.what;
    EXPECT_EQ(presses(b), b_before + (st.receiver == &b ? 1 : 0)) << st.what;
  }

  // --- tile: side by side, inside the area, no overlap
  menu_action(fh, "T&ile")->trigger();
  ASSERT_TRUE(pump_until([&] { return !sub_a->geometry().intersects(sub_b->geometry()); }));
  const QRect area = mdi->viewport()->rect();
  for (QMdiSubWindow* s : {sub_a, sub_b}) EXPECT_TRUE(area.contains(s->geometry())) << s->geometry().x();
  const int covered = sub_a->width() * sub_a->height() + sub_b->width() * sub_b->height();
  EXPECT_GT(covered, area.width() * area.height() * 9 / 10);
  testing::keep_screenshot(fh, "mdi_tiled.png");

  // --- cascade: one over the other, each a step down and right of the one before
  menu_action(fh, "&Cascade")->trigger();
  ASSERT_TRUE(pump_until([&] { return sub_a->geometry().intersects(sub_b->geometry()); }));
  const QPoint step = sub_b->pos() - sub_a->pos();
  EXPECT_TRUE((step.x() > 0 && step.y() > 0) || (step.x() < 0 && step.y() < 0)) << step.x() << "," << step.y();

  // --- arrange icons: the minimised ones in a row along the bottom
  sub_a->showMinimized();
  sub_b->showMinimized();
  ASSERT_TRUE(pump_until([&] { return sub_a->isMinimized() && sub_b->isMinimized(); }));
  sub_a->move(200, 30);
  sub_b->move(60, 90);
  menu_action(fh, "&Arrange Icons")->trigger();
  const int bottom = mdi->viewport()->height();
  ASSERT_TRUE(pump_until([&] { return sub_a->geometry().bottom() + 1 == bottom && sub_b->geometry().bottom() + 1 == bottom; }));
  EXPECT_FALSE(sub_a->geometry().intersects(sub_b->geometry()));
  EXPECT_EQ(std::min(sub_a->x(), sub_b->x()), 0);
  testing::keep_screenshot(fh, "mdi_arranged.png");
}

// Pop-up menus show the icons their text names; a click answers as usual.
TEST_F(MdiTest, PopupItemsShowTheirIcons) {
  std::map<QString, bool> has_icon;
  QTimer clicker;
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* act : menu->actions()) {
      has_icon[act->text()] = !act->icon().isNull();
      if (act->menu())
        for (QAction* sub : act->menu()->actions()) has_icon[sub->text()] = !sub->icon().isNull();
    }
    for (QAction* act : menu->actions())
      if (act->text() == "Lista") {
        act->trigger();
        menu->close();
      }
  });
  clicker.start(10);
  std::atomic<int> answer{-1};
  const int t = start_thread([&] {
    answer = ui::popup(utf8_to_cp1250(
        "[19](wachild.ico)UŠNE MARKICE|[PROP:Icon](~MDI_TEST_LIST.png)Lista|Bez ikone|-|"
        "Formati{+[19](~checkon.ico)&Osnovni|[19](nema.ico)Drugi}"));
  });
  ASSERT_TRUE(pump_until([&] { return answer.load() != -1; }));
  join_thread(t, 5000);
  EXPECT_EQ(answer.load(), 2);
  EXPECT_TRUE(has_icon[QString::fromUtf8("UŠNE MARKICE")]);
  EXPECT_TRUE(has_icon["Lista"]);
  EXPECT_FALSE(has_icon["Bez ikone"]);
  EXPECT_TRUE(has_icon["&Osnovni"]);
  EXPECT_FALSE(has_icon["Drugi"]);  // no such file and no stand-in: no icon
}

}  // namespace
}  // namespace vel::qt
