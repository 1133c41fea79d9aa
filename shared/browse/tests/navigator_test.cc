// Keyboard navigation on the window model: Enter and the arrows move like Tab,
// buttons and excluded controls keep the runtime's own handling, listed tab stops
// override the order, and keys of the procedure's own stay its own.
#include <gtest/gtest.h>

#include <memory>

#include "runtime/core/value.h"
#include "runtime/ui/input.h"
#include "shared/browse/tests/browse_test_util.h"
#include "shared/browse/touch_input.h"
#include "shared/browse/window_aids.h"

namespace vel::browse {
namespace {

using testing::next;
using P = std::pair<int, int>;
namespace ui = vel::ui;
namespace key = ui::key;

enum { kServer = 1, kUser, kPassword, kNote, kRemember, kConnect, kCancel };

// A key pressed in a control, and the next event the procedure sees.
struct KeyCase {
  const char* what;
  int from, k;
  P expect;
};

class NavigatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::set_front(nullptr);
    set_touch_probe([] { return false; });
    server_.assign(20, ' ');
    user_.assign(20, ' ');
  }
  void TearDown() override { set_touch_probe(nullptr); }

  // Server, user and password entries (server and user over variables), a note
  // (multi-line), a check box, "&Connect" (default) and "&Cancel" (excluded, as
  // every dialog excludes its buttons).
  ui::WindowSpec login() {
    ui::WindowSpec s;
    ui::ControlSpec server{ui::ControlType::Entry, kServer};
    server.use = {Type::String, server_.data(), 20, 0};
    ui::ControlSpec user{ui::ControlType::Entry, kUser};
    user.use = {Type::String, user_.data(), 20, 0};
    ui::ControlSpec connect{ui::ControlType::Button, kConnect, "&Connect"};
    connect.is_default = true;
    s.controls = {server, user, ui::ControlSpec{ui::ControlType::Entry, kPassword},
                  ui::ControlSpec{ui::ControlType::Text, kNote},
                  ui::ControlSpec{ui::ControlType::Check, kRemember, "Zapamti"}, connect,
                  ui::ControlSpec{ui::ControlType::Button, kCancel, "&Cancel"}};
    return s;
  }
  void open(const ui::WindowSpec& s) {
    w = std::make_unique<ui::Window>(s);
    aids = attach_highlighter(*w);
    aids->navigator().exclude(kConnect);
    aids->navigator().exclude(kCancel);
    ASSERT_EQ(next(*w), P(ui::ev::OpenWindow, 0));
    ASSERT_EQ(next(*w), P(ui::ev::Selected, kServer));
  }
  // Focus to `from`, the key pressed there: the next event the procedure sees.
  P press(int from, int k) {
    if (w->focus() != from) {
      w->select(from);
      EXPECT_EQ(next(*w), P(ui::ev::Selected, from));
    }
    EXPECT_TRUE(ui::input_key(w->id(), k));
    return next(*w);
  }
  template <size_t N>
  void check(const KeyCase (&cases)[N]) {
    for (const KeyCase& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(press(c.from, c.k), c.expect);
    }
  }

  std::string server_, user_;
  std::unique_ptr<ui::Window> w;
  std::unique_ptr<WindowAids> aids;
};

TEST_F(NavigatorTest, KeysMoveBetweenFieldsAsTheTableSays) {
  open(login());
  const KeyCase cases[] = {
      {"Enter in the server entry", kServer, key::Enter, {ui::ev::Selected, kUser}},
      {"Enter in the password entry", kPassword, key::Enter, {ui::ev::Selected, kNote}},
      {"Down in an entry", kServer, key::Down, {ui::ev::Selected, kUser}},
      {"Up in an entry", kUser, key::Up, {ui::ev::Selected, kServer}},
      {"Tab", kUser, key::Tab, {ui::ev::Selected, kPassword}},
      {"Shift+Tab", kUser, key::ShiftTab, {ui::ev::Selected, kServer}},
      {"Shift+Tab round", kServer, key::ShiftTab, {ui::ev::Selected, kCancel}},
      {"Right on a check box", kRemember, key::Right, {ui::ev::Selected, kConnect}},
      {"Left on a check box", kRemember, key::Left, {ui::ev::Selected, kNote}},
      {"Enter on a check box", kRemember, key::Enter, {ui::ev::Selected, kConnect}},
      {"Tab in a multi-line text", kNote, key::Tab, {ui::ev::Selected, kRemember}},
      {"Enter on \"&Connect\" presses it", kConnect, key::Enter, {ui::ev::Accepted, kConnect}},
      {"Enter on \"&Cancel\" presses it", kCancel, key::Enter, {ui::ev::Accepted, kCancel}},
      {"Tab from an excluded button", kConnect, key::Tab, {ui::ev::Selected, kCancel}},
  };
  check(cases);
}

TEST_F(NavigatorTest, TheProcedureNeverSeesTheNavigatorsKeys) {
  open(login());
  for (int k : {key::Enter, key::Down, key::Up, key::Tab, key::ShiftTab}) {
    ASSERT_TRUE(ui::input_key(w->id(), k));
    const P e = next(*w);
    EXPECT_NE(e.first, ui::ev::AlertKey) << k;
  }
}

TEST_F(NavigatorTest, EnterCompletesAChangedEntryBeforeMovingOn) {
  open(login());
  ASSERT_TRUE(ui::input_text(w->id(), kServer, "db1"));
  EXPECT_EQ(press(kServer, key::Enter), P(ui::ev::Accepted, kServer));
  EXPECT_EQ(next(*w), P(ui::ev::Selected, kUser));
  EXPECT_EQ(server_.substr(0, 3), "db1");
}

TEST_F(NavigatorTest, KeysTheyLeaveToTheControls) {
  open(login());
  // Left and Right move the caret in an entry: no alert, the focus stays
  for (int k : {key::Left, key::Right}) {
    const std::vector<int> alerts = w->control(kServer)->alerts;
    EXPECT_EQ(std::count(alerts.begin(), alerts.end(), k), 0) << k;
  }
  // Enter makes a new line in a multi-line text; Enter on buttons is the runtime's
  for (int id : {kNote, kConnect, kCancel}) {
    const std::vector<int> alerts = w->control(id)->alerts;
    EXPECT_EQ(std::count(alerts.begin(), alerts.end(), key::Enter), 0) << id;
  }
  EXPECT_EQ(KeyboardNavigator::keys_for(ui::ControlType::String).size(), 0u);
  EXPECT_EQ(KeyboardNavigator::keys_for(ui::ControlType::List),
            (std::vector<int>{key::Tab, key::ShiftTab}));
}

TEST_F(NavigatorTest, ListedTabStopsOverrideTheOrder) {
  open(login());
  aids->navigator().add_next_tab_stop(kServer, kPassword);
  aids->navigator().add_next_tab_stop(kPassword, kConnect);
  const KeyCase cases[] = {
      {"Tab", kServer, key::Tab, {ui::ev::Selected, kPassword}},
      {"Enter", kServer, key::Enter, {ui::ev::Selected, kPassword}},
      {"Down", kServer, key::Down, {ui::ev::Selected, kPassword}},
      {"Tab to a button", kPassword, key::Tab, {ui::ev::Selected, kConnect}},
      {"Shift+Tab back", kPassword, key::ShiftTab, {ui::ev::Selected, kServer}},
      {"Up back", kPassword, key::Up, {ui::ev::Selected, kServer}},
      {"unlisted", kUser, key::Tab, {ui::ev::Selected, kPassword}},
  };
  check(cases);
}

TEST_F(NavigatorTest, AListedStopCompletesTheFieldAndIsPassedWhenItCannotTakeTheFocus) {
  open(login());
  aids->navigator().add_next_tab_stop(kServer, kPassword);
  ASSERT_TRUE(ui::input_text(w->id(), kServer, "db2"));
  EXPECT_EQ(press(kServer, key::Tab), P(ui::ev::Accepted, kServer));
  EXPECT_EQ(next(*w), P(ui::ev::Selected, kPassword));
  EXPECT_EQ(server_.substr(0, 3), "db2");
  // hidden now: the runtime's own order applies
  w->hide(kPassword);
  EXPECT_EQ(press(kServer, key::Tab), P(ui::ev::Selected, kUser));
  // a later pair for the same control replaces the earlier one
  w->unhide(kPassword);
  aids->navigator().add_next_tab_stop(kServer, kRemember);
  EXPECT_EQ(press(kServer, key::Tab), P(ui::ev::Selected, kRemember));
}

TEST_F(NavigatorTest, AnExcludedEntryKeepsTheRuntimesEnter) {
  open(login());
  aids->navigator().exclude(kUser);
  // Enter with a default button: the runtime presses it
  EXPECT_EQ(press(kUser, key::Enter), P(ui::ev::Accepted, kConnect));
  EXPECT_EQ(w->focus(), kConnect);  // the press gave the button the focus
  // the arrows reach the runtime, which does nothing with them in an entry
  w->select(kUser);
  ASSERT_EQ(next(*w), P(ui::ev::Selected, kUser));
  EXPECT_TRUE(ui::input_key(w->id(), key::Down));
  EXPECT_TRUE(testing::idle_once(*w));
  EXPECT_EQ(w->focus(), kUser);
}

TEST_F(NavigatorTest, KeysThatWereTheProceduresOwnStayItsOwn) {
  ui::WindowSpec s = login();
  s.controls[0].alerts = {key::Enter};  // the server entry handles Enter itself
  open(s);
  EXPECT_EQ(press(kServer, key::Enter), P(ui::ev::AlertKey, kServer));
  EXPECT_EQ(w->keycode(), key::Enter);
  EXPECT_EQ(w->focus(), kServer);
  // its other keys are the navigator's
  EXPECT_EQ(press(kServer, key::Down), P(ui::ev::Selected, kUser));
}

}  // namespace
}  // namespace vel::browse
