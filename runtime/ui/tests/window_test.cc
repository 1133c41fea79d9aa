// The accept loop: events in order, input turned into events, nested windows, alert
// keys, timers, required fields, options and checks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>

#include "runtime/core/text.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/tests/test_util.h"

namespace vel::ui {
namespace {

using testing::next;
using P = std::pair<int, int>;

// Control ids start at 1 because 0 stands for the window itself, both in events such as
// (OpenWindow, 0) and in `set_alert(0, ...)`.
enum { kName = 1, kAmount, kDate, kOk, kCancel };

// Backing storage for the entries. The name is a 20-byte space-padded buffer, blanked at
// construction so that the required check sees it empty.
struct Form {
  char name[20];
  int32_t amount = 0;
  int32_t date = 0;
  Form() { std::memset(name, ' ', sizeof name); }
};

// The tab order is name, amount, date, OK, Cancel, and it wraps. OK is the default button and
// checks required fields first; Cancel's action is Close, which makes the runtime queue
// CloseWindow after its Accepted.
WindowSpec form_spec(Form& f) {
  WindowSpec s;
  s.caption = "Form";
  s.at = {0, 0, 200, 100};
  ControlSpec name{ControlType::Entry, kName};
  name.use = {Type::String, f.name, sizeof f.name, 0};
  name.picture = "@s20";
  name.required = true;
  ControlSpec amount{ControlType::Entry, kAmount};
  amount.use = {Type::Long, &f.amount, 4, 0};
  amount.picture = "@n9";
  ControlSpec date{ControlType::Entry, kDate};
  date.use = {Type::Long, &f.date, 4, 0};
  date.picture = "@d06.";
  ControlSpec ok{ControlType::Button, kOk, "&OK"};
  ok.is_default = true;
  ok.checks_required = true;
  ControlSpec cancel{ControlType::Button, kCancel, "&Cancel"};
  cancel.action = StdAction::Close;
  s.controls = {name, amount, date, ok, cancel};
  return s;
}

class WindowTest : public ::testing::Test {
 protected:
  // No front is set, so nothing is announced, and each test gets its own fresh Form.
  void SetUp() override {
    set_front(nullptr);
    set_headless_answers({});
  }
  Form f;
};

TEST_F(WindowTest, OpensWithOpenWindowThenSelectedOfFirstField) {
  Window w(form_spec(f));
  // The constructor queues OpenWindow, then Selected for the first control that can take focus.
  EXPECT_EQ(next(w), P(ev::OpenWindow, 0));
  EXPECT_EQ(next(w), P(ev::Selected, kName));
  EXPECT_EQ(w.focus(), kName);
}

TEST_F(WindowTest, TypingAndTabUpdatesUseThenAcceptedThenSelected) {
  Window w(form_spec(f));
  // Consumes the two opening events so that the input below is the next thing handled.
  next(w), next(w);
  input_focus(w.id(), kAmount);
  EXPECT_EQ(next(w), P(ev::Selected, kAmount));
  // The picture turns "1,234" into 1234; Tab completes the entry, giving Accepted and then focus
  // moves on.
  input_text(w.id(), kAmount, "1,234");
  input_key(w.id(), key::Tab);
  EXPECT_EQ(next(w), P(ev::Accepted, kAmount));
  EXPECT_EQ(f.amount, 1234);  // updated before the procedure hears of it
  EXPECT_EQ(next(w), P(ev::Selected, kDate));
  EXPECT_EQ(w.prop(kAmount, Prop::Text), "1,234");  // redisplayed through the picture
}

TEST_F(WindowTest, BadTextIsRejectedAndKeepsFocus) {
  Window w(form_spec(f));
  next(w), next(w);
  input_focus(w.id(), kDate);
  EXPECT_EQ(next(w), P(ev::Selected, kDate));
  // 31 February is not a date, so the entry is rejected: focus stays and f.date is untouched.
  input_text(w.id(), kDate, "31.02.2024");
  input_key(w.id(), key::Tab);
  EXPECT_EQ(next(w), P(ev::Rejected, kDate));
  EXPECT_EQ(w.focus(), kDate);
  EXPECT_EQ(f.date, 0);
  input_text(w.id(), kDate, "05.03.2024");
  input_key(w.id(), key::Tab);
  EXPECT_EQ(next(w), P(ev::Accepted, kDate));
  EXPECT_NE(f.date, 0);
}

TEST_F(WindowTest, EnterPressesDefaultButtonButRequiredFieldComesFirst) {
  Window w(form_spec(f));
  next(w), next(w);
  input_key(w.id(), key::Enter);  // name is required and blank
  // Enter with a blank required field sends focus back to the name instead of pressing OK.
  EXPECT_EQ(next(w), P(ev::Selected, kName));
  input_text(w.id(), kName, "Petar Petrović");
  input_key(w.id(), key::Enter);
  // Enter first accepts the name, then presses the default button, as two events in that order.
  EXPECT_EQ(next(w), P(ev::Accepted, kName));
  EXPECT_EQ(next(w), P(ev::Accepted, kOk));
  // The buffer holds the text padded with spaces; the comparison expects the text without the
  // padding.
  EXPECT_EQ(std::string(clip(std::string_view(f.name, sizeof f.name))), "Petar Petrović");
}

TEST_F(WindowTest, CloseWindowClosesUnlessCycled) {
  Window w(form_spec(f));
  next(w), next(w);
  input_press(w.id(), kCancel);  // a Close button: Accepted, then CloseWindow
  EXPECT_EQ(next(w), P(ev::Accepted, kCancel));
  EXPECT_EQ(next(w), P(ev::CloseWindow, 0));
  w.cycle();  // refused
  w.post(ev::User + 50);
  EXPECT_EQ(next(w), P(ev::User + 50, 0));
  w.post(ev::CloseWindow);
  EXPECT_EQ(next(w), P(ev::CloseWindow, 0));
  // After the posted CloseWindow is handled the loop ends and the window reports closed.
  EXPECT_FALSE(w.accept());
  EXPECT_FALSE(w.is_open());
  EXPECT_FALSE(input_press(w.id(), kOk));  // closed windows take no input
}

TEST_F(WindowTest, AlertKeysReportTheKeyOthersActAsUsual) {
  Window w(form_spec(f));
  next(w), next(w);
  w.set_alert(kName, key::CtrlH);
  // An alert set on control 0 applies whatever the focus; the next lines show it with focus on
  // kAmount.
  w.set_alert(0, key::F10);  // window-wide
  input_key(w.id(), key::CtrlH);
  EXPECT_EQ(next(w), P(ev::AlertKey, kName));
  EXPECT_EQ(w.keycode(), key::CtrlH);
  input_focus(w.id(), kAmount);
  EXPECT_EQ(next(w), P(ev::Selected, kAmount));
  input_key(w.id(), key::CtrlH);  // not an alert of this field: ignored
  input_key(w.id(), key::F10);
  EXPECT_EQ(next(w), P(ev::AlertKey, kAmount));
  EXPECT_EQ(w.keycode(), key::F10);
  w.press_key(key::ShiftTab);  // PRESSKEY goes through the same path
  EXPECT_EQ(next(w), P(ev::Selected, kName));
  // The Alerts property lists only kName's own key, as a number; the window-wide F10 is not
  // included.
  EXPECT_EQ(w.prop(kName, Prop::Alerts), std::to_string(key::CtrlH));
}

TEST_F(WindowTest, DisabledAndHiddenControlsTakeNoInputOrFocus) {
  Window w(form_spec(f));
  next(w), next(w);
  w.disable(kAmount);
  w.hide(kDate);
  input_key(w.id(), key::Tab);  // skips amount and date
  // Pressing a disabled control produces no event, so the next event is the Tab's Selected of OK.
  input_press(w.id(), kAmount);
  EXPECT_EQ(next(w), P(ev::Selected, kOk));
  w.enable(kAmount);
  w.unhide(kDate, kDate);
  input_key(w.id(), key::Tab);
  // After being re-enabled, kAmount is back in the Tab order after the wrap through Cancel and
  // Name.
  EXPECT_EQ(next(w), P(ev::Selected, kCancel));
  input_key(w.id(), key::Tab);
  EXPECT_EQ(next(w), P(ev::Selected, kName));
  input_key(w.id(), key::Tab);
  EXPECT_EQ(next(w), P(ev::Selected, kAmount));
}

TEST_F(WindowTest, TimerFiresRepeatedly) {
  WindowSpec s;
  s.timer = 2;  // 20 ms
  Window w(s);
  EXPECT_EQ(next(w), P(ev::OpenWindow, 0));
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(next(w), P(ev::Timer, 0));
  EXPECT_EQ(next(w), P(ev::Timer, 0));
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  // Timer units are 10 ms, so two firings 20 ms apart take at least about 30 ms here. The upper
  // bound catches a wait that never wakes.
  EXPECT_GE(ms, 30);
  EXPECT_LT(ms, 1000);
  // A timer of 0 makes the wait block only for posted events, so the User event comes next with no
  // Timer before it.
  w.set_prop(0, Prop::Timer, "0");
  w.post(ev::User);
  EXPECT_EQ(next(w), P(ev::User, 0));
}

TEST_F(WindowTest, ChecksOptionsAndSheets) {
  int32_t flag = 0;
  char kind[4] = {'B', ' ', ' ', ' '};
  WindowSpec s;
  ControlSpec chk{ControlType::Check, 1, "&Active"};
  chk.use = {Type::Long, &flag, 4, 0};
  ControlSpec opt{ControlType::Option, 2};
  opt.use = {Type::String, kind, 4, 0};
  ControlSpec ra{ControlType::Radio, 3, "A"};
  ra.parent = 2;
  ra.value = "A";
  ControlSpec rb{ControlType::Radio, 4, "B"};
  rb.parent = 2;
  rb.value = "B";
  ControlSpec sheet{ControlType::Sheet, 5};
  ControlSpec t1{ControlType::Tab, 6, "&1) One"};
  t1.parent = 5;
  ControlSpec t2{ControlType::Tab, 7, "&2) Two"};
  t2.parent = 5;
  ControlSpec on_two{ControlType::Entry, 8};
  on_two.parent = 7;
  s.controls = {chk, opt, ra, rb, sheet, t1, t2, on_two};
  Window w(s);
  // kind holds "B   ", which matches radio 4's value, so the option starts with 4 selected and
  // that radio checked.
  EXPECT_EQ(w.prop(2, Prop::Selected), "4");  // the radio matching "B"
  EXPECT_EQ(w.prop(4, Prop::Checked), "1");
  next(w), next(w);
  input_press(w.id(), 1);
  EXPECT_EQ(next(w), P(ev::Accepted, 1));
  EXPECT_EQ(flag, 1);
  // Choosing a radio reports Accepted for its option group, 2, and writes the radio's value into
  // kind.
  input_choose(w.id(), 3, 0);  // the radio itself
  EXPECT_EQ(next(w), P(ev::Accepted, 2));
  EXPECT_EQ(kind[0], 'A');
  input_focus(w.id(), 8);  // on a tab not shown: refused
  // Choosing tab 7 of sheet 5 reports NewSelection for the sheet, and controls on tab 7 can then
  // take focus.
  input_choose(w.id(), 5, 7);
  EXPECT_EQ(next(w), P(ev::NewSelection, 5));
  input_focus(w.id(), 8);
  EXPECT_EQ(next(w), P(ev::Selected, 8));
  w.select(1);  // SELECT reports Selected too
  EXPECT_EQ(next(w), P(ev::Selected, 1));
}

TEST_F(WindowTest, NestedWindowIsModalAndOuterEventsWait) {
  Window outer(form_spec(f));
  next(outer), next(outer);
  const uint64_t outer_id = outer.id();
  {
    WindowSpec s;
    s.controls = {ControlSpec{ControlType::Button, 1, "Inner"}};
    Window inner(s);
    // Construction pushes the window onto this thread's window stack, and `current()` returns the
    // innermost one.
    EXPECT_EQ(Window::current(), &inner);
    EXPECT_TRUE(input_press(outer_id, kOk));  // sent, but dropped: the inner one is open
    Event e;
    e.code = ev::User + 1;
    e.window = outer_id;
    // The inner window holds an event addressed to the outer one; closing the inner window moves
    // it into the outer window's queue.
    post_event(current_thread(), e);  // held for the outer window
    post(ev::User + 2);               // innermost: the inner window
    // The inner window's own opening events were queued at construction, so they come before the
    // posted User + 2.
    EXPECT_EQ(next(inner), P(ev::OpenWindow, 0));
    EXPECT_EQ(next(inner), P(ev::Selected, 1));
    EXPECT_EQ(next(inner), P(ev::User + 2, 0));
    inner.post(ev::CloseWindow);
    EXPECT_EQ(next(inner), P(ev::CloseWindow, 0));
    EXPECT_FALSE(inner.accept());
  }
  // Leaving the scope ran the destructor's close, which popped the inner window off the stack.
  EXPECT_EQ(Window::current(), &outer);
  EXPECT_EQ(next(outer), P(ev::User + 1, 0));  // the held one
  input_focus(outer_id, kAmount);
  EXPECT_EQ(next(outer), P(ev::Selected, kAmount));  // and no Accepted of the dropped press
  outer.post(ev::User + 3);
  EXPECT_EQ(next(outer), P(ev::User + 3, 0));
}

TEST_F(WindowTest, PostReachesAnotherThreadsWindow) {
  std::atomic<int> thread{0};
  std::atomic<bool> ready{false};
  std::vector<P> seen;
  int worker = start_thread([&] {
    WindowSpec s;
    s.kind = WindowKind::MdiChild;
    Window w(s);
    // The thread id is stored before `ready` is set, so the main thread reads a valid id once it
    // sees `ready`.
    thread = current_thread();
    ready = true;
    while (w.accept()) seen.push_back({w.event(), w.field()});
  });
  ASSERT_NE(worker, 0);
  while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(post(1450, 0, thread));
  EXPECT_TRUE(post(ev::Accepted, 3005, thread));  // a toolbar button forwarded
  EXPECT_TRUE(post(ev::CloseWindow, 0, thread));
  ASSERT_TRUE(join_thread(worker, 5000));
  // OpenWindow plus the three posts. The window has no controls, so no Selected is queued at
  // construction.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], P(ev::OpenWindow, 0));
  EXPECT_EQ(seen[1], P(1450, 0));
  EXPECT_EQ(seen[2], P(ev::Accepted, 3005));
  EXPECT_EQ(seen[3], P(ev::CloseWindow, 0));
  // The id returned by `start_thread` names the thread; once that thread has ended, posting to it
  // fails.
  EXPECT_FALSE(post(1, 0, worker));  // the thread has ended
}

}  // namespace
}  // namespace vel::ui
