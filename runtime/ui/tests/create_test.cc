// Controls made and removed while a window is open (CREATE, DESTROY, SETPOSITION),
// their properties, and what the screen is told of them.
#include <gtest/gtest.h>

#include <mutex>

#include "runtime/ui/tests/test_util.h"

namespace vel::ui {
namespace {

using testing::next;
using P = std::pair<int, int>;

// The spec's controls in order from 1, the menu item at 20 and the toolbar button at 3001. The
// tests expect numbers made later to carry on after the toolbar's and menu's.
enum {
  kName = 1, kCity, kSheet, kTab1, kTab2, kOnTab2, kGroup, kInGroup, kOption, kRadioA, kRadioB,
  kOk, kMenuItem = 20, kTool = 3001,
};

// A window whose controls nest: two tabs on a sheet with an entry on the second, an entry in a
// group, and two radios in an option. Its city entry is required and its OK button is the default.
WindowSpec spec() {
  WindowSpec s;
  s.caption = "Create";
  MenuSpec exit, file;
  exit.text = "&Exit";
  exit.id = kMenuItem;
  file.text = "&File";
  file.items = {exit};
  s.menubar = {file};
  s.toolbar = {ControlSpec{ControlType::Button, kTool, "|<"}};
  ControlSpec city{ControlType::Entry, kCity};
  city.required = true;
  ControlSpec t1{ControlType::Tab, kTab1, "&1"};
  t1.parent = kSheet;
  ControlSpec t2{ControlType::Tab, kTab2, "&2"};
  t2.parent = kSheet;
  ControlSpec on_tab2{ControlType::Entry, kOnTab2};
  on_tab2.parent = kTab2;
  ControlSpec in_group{ControlType::Entry, kInGroup};
  in_group.parent = kGroup;
  ControlSpec ra{ControlType::Radio, kRadioA, "A"};
  ra.parent = kOption;
  ControlSpec rb{ControlType::Radio, kRadioB, "B"};
  rb.parent = kOption;
  ControlSpec ok{ControlType::Button, kOk, "&OK"};
  ok.is_default = true;
  s.controls = {ControlSpec{ControlType::Entry, kName}, city, ControlSpec{ControlType::Sheet, kSheet},
                t1, t2, on_tab2, ControlSpec{ControlType::Group, kGroup, "G"}, in_group,
                ControlSpec{ControlType::Option, kOption}, ra, rb, ok};
  return s;
}

// Keeps what the model tells the screen (the Qt front's part is tested in
// runtime/qt; here the contract of the updates).
class RecordingFront : public Front {
 public:
  // Calls are recorded under the mutex, because the window may report from another thread than the
  // test's.
  void window_opened(WindowView v) override {
    std::lock_guard lock(m);
    views.push_back(std::move(v));
  }
  void window_updated(WindowUpdate u) override {
    std::lock_guard lock(m);
    updates.push_back(std::move(u));
  }
  void window_closed(uint64_t) override {}
  // Message boxes, popups and reports are answered at once, from the calling thread.
  void message_box(MessageBoxRequest, std::function<void(int)> reply) override { reply(button::Ok); }
  void popup(PopupRequest, std::function<void(int)> reply) override { reply(0); }
  void render_report(std::shared_ptr<const ReportDocument>, ReportOutput,
                     std::function<void(int, std::string)> reply) override {
    reply(0, {});
  }
  WindowUpdate last() {
    std::lock_guard lock(m);
    return updates.empty() ? WindowUpdate{} : updates.back();
  }
  std::mutex m;
  std::vector<WindowView> views;
  std::vector<WindowUpdate> updates;
};

class CreateTest : public ::testing::Test {
 protected:
  // A front set by one test must not stay in use after its object is gone.
  void SetUp() override { set_front(nullptr); }
  void TearDown() override { set_front(nullptr); }
};

TEST_F(CreateTest, WhatCanBeMadeWhereAndWithWhichNumber) {
  struct Case {
    const char* what;
    ControlType type;
    int parent, id;
    int expect;  // the number it gets; 0: refused
  } cases[] = {
      // the toolbar button is 3001, the "&File" menu after it 3002
      {"string in the window, next number", ControlType::String, 0, 0, 3003},
      {"box with its own number", ControlType::Box, 0, 50, 50},
      {"number in use", ControlType::Entry, 0, kName, 0},
      {"negative number", ControlType::Entry, 0, -4, 0},
      {"menu", ControlType::Menu, 0, 0, 0},
      {"menu item", ControlType::Item, 0, 0, 0},
      {"toolbar", ControlType::Toolbar, 0, 0, 0},
      {"menu bar", ControlType::MenuBar, 0, 0, 0},
      {"tab on the sheet", ControlType::Tab, kSheet, 60, 60},
      {"tab outside a sheet", ControlType::Tab, 0, 0, 0},
      {"tab in a group", ControlType::Tab, kGroup, 0, 0},
      {"control straight on a sheet", ControlType::Entry, kSheet, 0, 0},
      {"entry on a tab", ControlType::Entry, kTab2, 61, 61},
      {"radio in the option", ControlType::Radio, kOption, 62, 62},
      {"radio outside an option", ControlType::Radio, 0, 0, 0},
      {"entry in a group", ControlType::Entry, kGroup, 63, 63},
      {"parent that does not exist", ControlType::Entry, 999, 0, 0},
      {"parent that holds nothing", ControlType::Entry, kName, 0, 0},
      {"hidden list", ControlType::List, 0, 64, 64},
  };
  // A fresh window for each case, so numbers made by one case cannot collide with another's.
  for (const Case& c : cases) {
    Window w(spec());
    EXPECT_EQ(w.create_control(c.type, c.parent, c.id), c.expect) << c.what;
    if (!c.expect) continue;
    EXPECT_EQ(w.prop_int(c.expect, Prop::Type), static_cast<int>(c.type)) << c.what;
    // A control made at run time starts hidden, so Hide reads "1" and Visible is empty.
    EXPECT_EQ(w.prop(c.expect, Prop::Hide), "1") << c.what << ": made hidden";
    EXPECT_EQ(w.prop(c.expect, Prop::Visible), "") << c.what;
  }
  Window w(spec());
  w.close();
  // Closing the window makes create_control return 0 for any type.
  EXPECT_EQ(w.create_control(ControlType::String), 0);  // a closed window makes nothing
}

TEST_F(CreateTest, TypeNumbersAreTheRuntimes) {
  // the field highlighting and the class library test these numbers
  const std::pair<ControlType, int> types[] = {
      {ControlType::String, 1}, {ControlType::Image, 3}, {ControlType::Line, 5},
      {ControlType::Box, 6},    {ControlType::Entry, 8}, {ControlType::Button, 9},
      {ControlType::Prompt, 10}, {ControlType::Check, 12}, {ControlType::Group, 13},
      {ControlType::List, 14},  {ControlType::Combo, 15}, {ControlType::Spin, 16},
      {ControlType::Text, 17},  {ControlType::Progress, 32}, {ControlType::DropList, 33},
      {ControlType::Panel, 35}, {ControlType::DropCombo, 40},
  };
  Window w(spec());
  // Each type is made with the next free number, and the Type property must read as its listed
  // number.
  for (auto [type, number] : types) {
    const int id = w.create_control(type);
    ASSERT_NE(id, 0) << number;
    EXPECT_EQ(w.prop(id, Prop::Type), std::to_string(number));
  }
}

TEST_F(CreateTest, MadeControlsTakeTheFocusLastOnceShown) {
  Window w(spec());
  // Takes the window's opening events before the controls are made.
  next(w), next(w);
  const int made = w.create_control(ControlType::Entry);
  // The new entry is still hidden, so Tab from the last control wraps to the first.
  EXPECT_EQ(w.next_field(kOk), kName);  // hidden: Tab passes it by
  w.unhide(made);
  // Once shown, the made control comes last in the Tab order, right after OK.
  EXPECT_EQ(w.next_field(kOk), made);
  input_focus(w.id(), kOk);
  EXPECT_EQ(next(w), P(ev::Selected, kOk));
  input_key(w.id(), key::Tab);
  EXPECT_EQ(next(w), P(ev::Selected, made));
}

TEST_F(CreateTest, PropertiesOfAFrameDrawnAroundAControl) {
  Window w(spec());
  const int box = w.create_control(ControlType::Box);
  const int mark = w.create_control(ControlType::String);
  // A box two units larger on each side than a 100x12 field at (40, 20).
  const Rect around{40 - 2, 20 - 2, 100 + 4, 12 + 4};
  EXPECT_TRUE(w.set_position(box, around.x, around.y, around.w, around.h));
  EXPECT_EQ(w.position(box), around);
  EXPECT_TRUE(w.set_prop(box, Prop::Color, "0"));
  EXPECT_TRUE(w.set_prop(box, Prop::Fill, std::to_string(0x00FFFF)));
  EXPECT_TRUE(w.set_prop(box, Prop::LineWidth, "2"));
  EXPECT_EQ(w.prop(box, Prop::Background), std::to_string(0x00FFFF));  // Fill is the background
  EXPECT_EQ(w.prop(box, Prop::LineWidth), "2");
  EXPECT_FALSE(w.set_prop(box, Prop::LineWidth, "-1"));
  EXPECT_TRUE(w.set_prop(mark, Prop::Text, "\xBB"));  // "»" in Windows-1250
  EXPECT_TRUE(w.set_prop(mark, Prop::Color, std::to_string(0x808080)));
  // SETPOSITION with values kept
  EXPECT_TRUE(w.set_position(mark, 40 - 8, 20));
  // kKeep keeps x and y from the previous call, giving (32, 20) with the new 6x10 size.
  EXPECT_TRUE(w.set_position(mark, Window::kKeep, Window::kKeep, 6, 10));
  EXPECT_EQ(w.position(mark), (Rect{32, 20, 6, 10}));
  EXPECT_FALSE(w.set_position(999, 1, 1));
  w.unhide(box, mark);
  EXPECT_EQ(w.prop(box, Prop::Visible), "1");
  EXPECT_EQ(w.prop(mark, Prop::Text), "\xBB");
}

TEST_F(CreateTest, DestroyTakesWhatSitsInsideAndLeavesMenusAlone) {
  struct Case {
    const char* what;
    int first, last;
    std::vector<int> gone;
  } cases[] = {
      {"one entry", kName, 0, {kName}},
      {"a group and its entry", kGroup, 0, {kGroup, kInGroup}},
      {"the sheet, its tabs and what is on them", kSheet, 0, {kSheet, kTab1, kTab2, kOnTab2}},
      {"an option and its radios", kOption, 0, {kOption, kRadioA, kRadioB}},
      {"a range", kName, kCity, {kName, kCity}},
      {"a menu item stays", kMenuItem, 0, {}},
      {"a toolbar button stays", kTool, 0, {}},
      {"nothing there", 999, 0, {}},
  };
  for (const Case& c : cases) {
    Window w(spec());
    const size_t before = w.control_ids().size();
    // The count includes what sits inside: a sheet takes its two tabs and the entry on the second
    // tab, four in all. Menu items and toolbar buttons count 0.
    EXPECT_EQ(w.destroy_control(c.first, c.last), static_cast<int>(c.gone.size())) << c.what;
    EXPECT_EQ(w.control_ids().size(), before - c.gone.size()) << c.what;
    for (int id : c.gone) EXPECT_EQ(w.control(id), nullptr) << c.what << ": " << id;
  }
}

TEST_F(CreateTest, DestroyingTheFocusedControlMovesTheFocusOn) {
  Window w(spec());
  // kName's Selected event is still pending, so destroying kName drops it and the next one reports
  // kCity.
  EXPECT_EQ(next(w), P(ev::OpenWindow, 0));  // Selected for kName waits in the window
  EXPECT_EQ(w.focus(), kName);
  EXPECT_EQ(w.destroy_control(kName), 1);
  EXPECT_EQ(next(w), P(ev::Selected, kCity));  // kName's went with it; the next one has the focus
  EXPECT_EQ(w.focus(), kCity);
  // the same number can be made again, as another type
  EXPECT_EQ(w.create_control(ControlType::Box, 0, kName), kName);
  EXPECT_EQ(w.prop_int(kName, Prop::Type), static_cast<int>(ControlType::Box));
}

TEST_F(CreateTest, ChosenTabAndRadioGoingAway) {
  Window w(spec());
  EXPECT_EQ(w.prop_int(kSheet, Prop::Selected), kTab1);
  w.set_prop(kOption, Prop::Selected, std::to_string(kRadioB));
  // With the chosen tab gone the other tab is chosen, and its entry shows. A radio going away
  // leaves the option with 0 chosen.
  w.destroy_control(kTab1);
  EXPECT_EQ(w.prop_int(kSheet, Prop::Selected), kTab2);  // the remaining tab shows
  EXPECT_EQ(w.prop(kOnTab2, Prop::Visible), "1");
  w.destroy_control(kRadioB);
  EXPECT_EQ(w.prop_int(kOption, Prop::Selected), 0);
  // a tab made on a sheet without tabs becomes its chosen one
  w.destroy_control(kTab2);
  const int tab = w.create_control(ControlType::Tab, kSheet);
  EXPECT_EQ(w.prop_int(kSheet, Prop::Selected), tab);
}

TEST_F(CreateTest, VisibleFollowsContainersAndTabs) {
  Window w(spec());
  // Visible follows the containers and the chosen tab, while Hide reflects only the control's own
  // hiding.
  EXPECT_EQ(w.prop(kOnTab2, Prop::Visible), "");  // on the tab not chosen
  EXPECT_EQ(w.prop(kOnTab2, Prop::Hide), "");
  w.set_prop(kSheet, Prop::Selected, std::to_string(kTab2));
  EXPECT_EQ(w.prop(kOnTab2, Prop::Visible), "1");
  w.hide(kGroup);
  EXPECT_EQ(w.prop(kInGroup, Prop::Visible), "");
  EXPECT_EQ(w.prop(kInGroup, Prop::Hide), "");
}

TEST_F(CreateTest, FontStyleCarriesWeightItalicAndUnderline) {
  struct Case {
    const char* value;
    bool taken;
    int weight;
    bool italic, underline;
  } cases[] = {
      {"700", true, 700, false, false},
      {"4496", true, 400, true, false},   // 400 + italic (0x1000)
      {"8892", true, 700, false, true},   // 700 + underline (0x2000)
      {"12588", true, 300, true, true},   // 300 + both
      {"-1", false, 0, false, false},
      {"bold", false, 0, false, false},
  };
  for (const Case& c : cases) {
    Window w(spec());
    EXPECT_EQ(w.set_prop(kName, Prop::FontStyle, c.value), c.taken) << c.value;
    if (!c.taken) continue;
    const Font f = w.font(kName);
    EXPECT_EQ(f.weight, c.weight) << c.value;
    EXPECT_EQ(f.italic, c.italic) << c.value;
    EXPECT_EQ(f.underline, c.underline) << c.value;
    EXPECT_EQ(w.prop(kName, Prop::FontStyle), c.value);
  }
  Window w(spec());
  // The charset is kept as given and read back unchanged.
  EXPECT_TRUE(w.set_prop(kName, Prop::FontCharset, "238"));
  EXPECT_EQ(w.prop(kName, Prop::FontCharset), "238");
}

TEST_F(CreateTest, TheScreenLearnsOfMadeMovedAndRemovedControls) {
  RecordingFront front;
  set_front(&front);
  Window w(spec());
  // The first view reaches the front when the window opens. Later changes reach it only through
  // sync_screen, as WindowUpdate records holding just what changed.
  next(w), next(w);
  ASSERT_EQ(front.views.size(), 1u);

  const int box = w.create_control(ControlType::Box);
  w.set_position(box, 10, 10, 50, 16);
  w.sync_screen();
  WindowUpdate u = front.last();
  ASSERT_EQ(u.controls.size(), 1u);
  EXPECT_EQ(u.controls[0].id, box);
  EXPECT_EQ(u.controls[0].type, ControlType::Box);
  EXPECT_FALSE(u.controls[0].visible);
  EXPECT_EQ(u.controls[0].at, (Rect{10, 10, 50, 16}));
  // A control moving leaves geometry_changed false, because that flag is about the window itself.
  EXPECT_FALSE(u.geometry_changed);

  w.unhide(box);
  w.set_prop(0, Prop::Status, "x");
  w.sync_screen();
  u = front.last();
  ASSERT_EQ(u.controls.size(), 1u);
  EXPECT_TRUE(u.controls[0].visible);
  EXPECT_TRUE(u.header_changed);
  // A changed status text sets header_changed only.
  EXPECT_FALSE(u.geometry_changed);  // a status text does not move the window

  w.destroy_control(box);
  w.set_position(0, 30, 40, 300, 200);
  w.sync_screen();
  u = front.last();
  // A removed control shows up in destroyed and no longer in controls, and the window's new
  // position sets geometry_changed.
  EXPECT_EQ(u.destroyed, std::vector<int>{box});
  EXPECT_TRUE(u.controls.empty());
  EXPECT_TRUE(u.geometry_changed);
  EXPECT_EQ(u.at, (Rect{30, 40, 300, 200}));
  EXPECT_EQ(w.prop(0, Prop::Width), "300");

  // made and removed between two updates: the screen hears only of the removal
  const int brief = w.create_control(ControlType::String);
  w.destroy_control(brief);
  w.set_prop(0, Prop::Xpos, "31");
  w.sync_screen();
  u = front.last();
  EXPECT_EQ(u.destroyed, std::vector<int>{brief});
  EXPECT_TRUE(u.controls.empty());
  EXPECT_TRUE(u.geometry_changed);
  EXPECT_EQ(u.at.x, 31);

  MenuStyle style;
  style.bar = 0x00F0E0D0;
  EXPECT_TRUE(w.set_menu_style(style));
  w.sync_screen();
  u = front.last();
  EXPECT_TRUE(u.menu_style_changed);
  EXPECT_EQ(u.menu_style.bar, 0x00F0E0D0);
  WindowSpec bare;
  // A window with no menu bar refuses a menu style.
  Window plain(bare);
  EXPECT_FALSE(plain.set_menu_style(style));  // no menu bar: nothing to style
  plain.close();
  set_front(nullptr);
}

}  // namespace
}  // namespace vel::ui
