// Helpers that watch a window's accept loop (window_observer.h): events they take
// never reach the procedure, idle comes before the window waits, closing lets them
// go, and an alert key's event carries its own key.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/ui/input.h"
#include "runtime/ui/tests/test_util.h"

namespace vel::ui {
namespace {

using testing::next;
using P = std::pair<int, int>;

enum { kA = 1, kB };

WindowSpec two_entries() {
  WindowSpec s;
  s.controls = {ControlSpec{ControlType::Entry, kA}, ControlSpec{ControlType::Entry, kB}};
  return s;
}

// Records what it sees; takes the events numbered `take`.
struct Recorder : WindowObserver {
  int take = 0;
  std::vector<int> events;
  int idles = 0, closings = 0;
  WindowObserver* drop_on_idle = nullptr;
  bool take_event(Window& w, const Event& e) override {
    events.push_back(e.code);
    return e.code == take;
  }
  void idle(Window& w) override {
    ++idles;
    if (drop_on_idle) w.remove_observer(drop_on_idle);
  }
  void closing(Window& w) override { ++closings; }
};

class ObserverTest : public ::testing::Test {
 protected:
  void SetUp() override { set_front(nullptr); }
};

TEST_F(ObserverTest, TakenEventsNeverReachTheProcedure) {
  Window w(two_entries());
  Recorder first, second;
  first.take = ev::OpenWindow;
  w.add_observer(&first);
  w.add_observer(&first);  // once only
  w.add_observer(&second);
  EXPECT_EQ(next(w), P(ev::Selected, kA));  // OpenWindow was taken
  EXPECT_EQ(first.events, (std::vector<int>{ev::OpenWindow, ev::Selected}));
  EXPECT_EQ(second.events, (std::vector<int>{ev::Selected}));  // taken before it saw it
  EXPECT_EQ(first.idles, 0);  // nothing waited yet
  w.post(ev::User + 1);
  EXPECT_EQ(next(w), P(ev::User + 1, 0));
  EXPECT_GE(first.idles, 1);
  EXPECT_GE(second.idles, 1);
  w.remove_observer(&second);
  w.close();
  EXPECT_EQ(first.closings, 1);
  EXPECT_EQ(second.closings, 0);
}

TEST_F(ObserverTest, AnObserverRemovedByAnotherIsNotCalledAgain) {
  Window w(two_entries());
  Recorder dropper, dropped;
  dropper.drop_on_idle = &dropped;
  w.add_observer(&dropper);
  w.add_observer(&dropped);
  next(w), next(w);
  w.post(ev::User + 1);
  EXPECT_EQ(next(w), P(ev::User + 1, 0));
  EXPECT_EQ(dropped.idles, 0);
  EXPECT_EQ(dropped.events.size(), 2u);  // OpenWindow and Selected only
}

TEST_F(ObserverTest, AnAlertKeysEventCarriesItsKeyWhenMoreKeysFollow) {
  Window w(two_entries());
  next(w), next(w);
  w.set_alert(kA, key::Enter);
  w.set_alert(kA, key::F2);
  // both keys arrive before the procedure looks at the first
  input_key(w.id(), key::Enter);
  input_key(w.id(), key::F2);
  w.post(ev::User + 1);
  EXPECT_EQ(next(w), P(ev::AlertKey, kA));
  EXPECT_EQ(w.event_data().a, key::Enter);
  EXPECT_EQ(next(w), P(ev::AlertKey, kA));
  EXPECT_EQ(w.event_data().a, key::F2);
}

}  // namespace
}  // namespace vel::ui
