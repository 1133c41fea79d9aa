// What keyboard navigation and list helpers build on: the runtime's own order of
// fields, keys forwarded past alert keys, Enter on buttons, header double clicks,
// columns sized by the user, and toolbar presses forwarded to the active child.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runtime/ui/mdi.h"
#include "runtime/ui/tests/test_util.h"

namespace vel::ui {
namespace {

using testing::GeneratedRows;
using testing::next;
using P = std::pair<int, int>;

enum { kServer = 1, kUser, kNote, kReadOnly, kOff, kConnect, kCancel };

// A login-like dialog: two entries, a multi-line text, a read-only and a disabled
// entry, "&Connect" (default) and "&Cancel".
WindowSpec login() {
  WindowSpec s;
  ControlSpec ro{ControlType::Entry, kReadOnly};
  ro.read_only = true;
  ControlSpec off{ControlType::Entry, kOff};
  off.disabled = true;
  ControlSpec connect{ControlType::Button, kConnect, "&Connect"};
  connect.is_default = true;
  s.controls = {ControlSpec{ControlType::Entry, kServer}, ControlSpec{ControlType::Entry, kUser},
                ControlSpec{ControlType::Text, kNote}, ro, off, connect,
                ControlSpec{ControlType::Button, kCancel, "&Cancel"}};
  return s;
}

class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override { set_front(nullptr); }
};

TEST_F(NavigationTest, TheRuntimesOrderOfFields) {
  Window w(login());
  struct Case {
    int from, step, expect;
  } cases[] = {
      {0, 1, kServer},        {kServer, 1, kUser},    {kNote, 1, kReadOnly},  // read-only takes the focus
      {kReadOnly, 1, kConnect},  // the disabled one is passed by
      {kCancel, 1, kServer},  // round
      {kServer, -1, kCancel}, {kConnect, -1, kReadOnly}, {0, -1, kCancel},
  };
  for (const Case& c : cases)
    EXPECT_EQ(w.next_field(c.from, c.step), c.expect) << c.from << " step " << c.step;
  w.hide(kUser);
  EXPECT_EQ(w.next_field(kServer), kNote);
}

TEST_F(NavigationTest, ArrowAlertThenForwardedTabMovesOn) {
  Window w(login());
  next(w), next(w);
  for (int id : {kServer, kUser})
    for (int k : {key::Enter, key::Tab, key::Up, key::Down}) w.set_alert(id, k);
  // Down is an alert: the procedure hears it and moves on like Tab
  input_key(w.id(), key::Down);
  EXPECT_EQ(next(w), P(ev::AlertKey, kServer));
  EXPECT_EQ(w.keycode(), key::Down);
  w.forward_key(key::Tab);  // Tab is an alert key too, but forwarded it is the runtime's
  EXPECT_EQ(next(w), P(ev::Selected, kUser));
  // PRESSKEY of an alert key is an alert again
  w.press_key(key::Tab);
  EXPECT_EQ(next(w), P(ev::AlertKey, kUser));
  EXPECT_EQ(w.keycode(), key::Tab);
  // Shift+Tab forwarded goes back; a changed entry is completed on the way
  input_text(w.id(), kUser, "sa");
  w.forward_key(key::ShiftTab);
  EXPECT_EQ(next(w), P(ev::Accepted, kUser));
  EXPECT_EQ(next(w), P(ev::Selected, kServer));
  EXPECT_EQ(w.keycode(), key::ShiftTab);
}

TEST_F(NavigationTest, EnterPressesTheFocusedButtonElseTheDefault) {
  struct Case {
    const char* what;
    int focus;
    P expect;
  } cases[] = {
      {"entry: the default button", kServer, P(ev::Accepted, kConnect)},
      {"the default button itself", kConnect, P(ev::Accepted, kConnect)},
      {"another button: that one", kCancel, P(ev::Accepted, kCancel)},
  };
  for (const Case& c : cases) {
    Window w(login());
    next(w), next(w);
    if (c.focus != kServer) {
      input_focus(w.id(), c.focus);
      EXPECT_EQ(next(w), P(ev::Selected, c.focus)) << c.what;
    }
    input_key(w.id(), key::Enter);
    EXPECT_EQ(next(w), c.expect) << c.what;
  }
  // without a default button, Enter in an entry moves on like Tab
  WindowSpec s = login();
  s.controls[5].is_default = false;
  Window w(s);
  next(w), next(w);
  input_key(w.id(), key::Enter);
  EXPECT_EQ(next(w), P(ev::Selected, kUser));
}

WindowSpec list_window(RowSource* rows) {
  WindowSpec s;
  ControlSpec list{ControlType::List, 1};
  list.at = {0, 0, 200, 100};
  list.from = rows;
  list.format = "40R~Broj~M@n_8@80L~Naziv~@s20@";
  s.controls = {list};
  return s;
}

TEST_F(NavigationTest, HeaderDoubleClickIsAMouseKeyInTheHeaderZone) {
  GeneratedRows rows(50);
  Window w(list_window(&rows));
  next(w), next(w);
  auto dbl = [&](int zone, int column) {
    Input in;
    in.kind = Input::Kind::Mouse;
    in.control = 1;
    in.a = key::MouseLeft2;
    in.zone = zone;
    in.column = column;
    in.row = zone == Input::kZoneRows ? 3 : 0;
    send_input(w.id(), in);
  };
  // without the alert: a double click on a header is no Accepted of the list
  dbl(Input::kZoneHeader, 2);
  dbl(Input::kZoneRows, 1);
  EXPECT_EQ(next(w), P(ev::Accepted, 1));  // the one on a row is
  w.set_alert(1, key::MouseLeft2);
  dbl(Input::kZoneHeader, 2);
  EXPECT_EQ(next(w), P(ev::AlertKey, 1));
  EXPECT_EQ(w.keycode(), key::MouseLeft2);
  EXPECT_EQ(w.prop_int(1, Prop::ListZone), Input::kZoneHeader);
  EXPECT_EQ(w.prop_int(1, Prop::ListColumn), 2);
}

TEST_F(NavigationTest, ColumnsTheUserSizesChangeTheFormat) {
  GeneratedRows rows(50);
  Window w(list_window(&rows));
  next(w), next(w);
  auto size = [&](int column, int width) {
    Input in;
    in.kind = Input::Kind::ColumnWidth;
    in.control = 1;
    in.column = column;
    in.a = width;
    send_input(w.id(), in);
  };
  size(1, 55);  // resizable ("M")
  size(2, 99);  // not resizable: stays
  size(7, 10);  // no such column
  w.post(ev::User);
  EXPECT_EQ(next(w), P(ev::User, 0));  // no event of its own
  EXPECT_EQ(w.prop_int(1, Prop::ColWidth, 1), 55);
  EXPECT_EQ(w.prop_int(1, Prop::ColWidth, 2), 80);
  EXPECT_EQ(w.prop(1, Prop::Format), "55R~Broj~M@n_8@80L~Naziv~@s20@");
}

TEST_F(NavigationTest, ToolbarPressGoesToTheActiveChildsThread) {
  std::atomic<int> child_thread{0};
  std::atomic<uint64_t> child_window{0};
  std::atomic<int> got{0};
  const int worker = start_thread([&] {
    WindowSpec s;
    s.kind = WindowKind::MdiChild;
    Window w(s);
    child_window = w.id();
    child_thread = current_thread();
    while (w.accept())
      if (w.accepted() == 3001) {
        got = w.accepted();
        w.post(ev::CloseWindow);
      }
  });
  while (!child_thread) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  WindowSpec fs;
  fs.kind = WindowKind::Application;
  Window frame(fs);
  struct Case {
    const char* what;
    uint64_t window;
    int thread;
    bool forwarded;
  } cases[] = {
      {"no child active", 0, 0, false},
      {"a child on the frame's own thread", frame.id(), frame.thread(), false},
      {"a child on its own thread", child_window, child_thread, true},
  };
  for (const Case& c : cases) {
    set_active_window(c.window, c.thread);
    EXPECT_EQ(forward_to_active_child(frame, 3001), c.forwarded) << c.what;
  }
  ASSERT_TRUE(join_thread(worker, 5000));
  EXPECT_EQ(got.load(), 3001);
  set_active_window(child_window, child_thread);  // the report came late: the thread has ended
  EXPECT_FALSE(forward_to_active_child(frame, 3001));
  set_active_window(0, 0);
}

TEST_F(NavigationTest, ClosingTheFrameClosesTheOtherThreadsWindowsFirst) {
  struct Child {
    std::atomic<bool> open{false}, closed{false};
    std::atomic<int> close_downs{0};
  } plain, nested;
  auto window_of = [](Child* c, bool with_dialog) {
    return [c, with_dialog] {
      WindowSpec s;
      s.kind = WindowKind::MdiChild;
      Window w(s);
      c->open = true;
      while (w.accept()) {
        if (w.event() == ev::CloseDown) ++c->close_downs;
        if (w.event() == ev::OpenWindow && with_dialog) {
          Window dialog(WindowSpec{});  // nested and modal on this thread
          while (dialog.accept())
            if (dialog.event() == ev::CloseDown) ++c->close_downs;
        }
      }
      c->closed = true;
    };
  };
  const int t1 = start_thread(window_of(&plain, false));
  const int t2 = start_thread(window_of(&nested, true));
  while (!plain.open || !nested.open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the dialog is open by now
  WindowSpec fs;
  fs.kind = WindowKind::Application;
  Window frame(fs);
  frame.post(ev::CloseWindow);
  while (frame.accept()) {
  }
  // by the time the frame has closed, so have the others
  EXPECT_TRUE(plain.closed);
  EXPECT_TRUE(nested.closed);
  EXPECT_EQ(plain.close_downs.load(), 1);
  EXPECT_EQ(nested.close_downs.load(), 2);  // the dialog, then the window under it
  join_thread(t1, 5000);
  join_thread(t2, 5000);
}

}  // namespace
}  // namespace vel::ui
