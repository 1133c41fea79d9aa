// Field highlighting on the window model without a screen: the look of the focused
// control, its frame and indicator, what is restored when the focus leaves, which
// controls never take it, and how it follows what the procedure changes.
#include <gtest/gtest.h>

#include <memory>

#include "runtime/ui/input.h"
#include "shared/browse/tests/browse_test_util.h"
#include "shared/browse/touch_input.h"
#include "shared/browse/window_aids.h"

namespace vel::browse {
namespace {

using testing::idle_once;
using testing::next;
using P = std::pair<int, int>;
namespace ui = vel::ui;

constexpr int32_t kYellow = 0x00FFFF, kRed = 0x0000FF, kBlack = 0, kGrey = 0x808080,
                  kWhite = 0xFFFFFF;

using testing::kCancel;
using testing::kConnect;
using testing::kPassword;
using testing::kServer;
using testing::kUser;
enum { kReadOnly = 10, kHidden, kList, kSheet, kTab };

ui::ControlSpec entry(int id, ui::Rect at) {
  ui::ControlSpec c{ui::ControlType::Entry, id};
  c.at = at;
  return c;
}

// The login window, its server entry with a white background and italic text of
// its own (to see them come back).
ui::WindowSpec login() {
  ui::WindowSpec s = testing::login_spec();
  s.controls[0].background = kWhite;
  s.controls[0].font.italic = true;
  return s;
}

class HighlightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::set_front(nullptr);
    set_touch_probe([] { return false; });
  }
  void TearDown() override { set_touch_probe(nullptr); }

  // Opens the window with the aids attached and takes its first events.
  void open(const ui::WindowSpec& s, const HighlightSettings& hs = {}) {
    w = std::make_unique<ui::Window>(s);
    aids = attach_highlighter(*w, hs);
    ASSERT_NE(aids, nullptr);
    ASSERT_EQ(next(*w), P(ui::ev::OpenWindow, 0));
    if (w->next_field(0)) ASSERT_EQ(next(*w).first, ui::ev::Selected);
  }
  Highlighter& hl() { return aids->highlighter(); }
  const ui::ControlState& st(int id) { return *w->control(id); }

  // The focused control shows the full highlighting at `at`.
  void expect_highlighted(int id, ui::Rect at, bool required) {
    SCOPED_TRACE("control " + std::to_string(id));
    EXPECT_EQ(hl().highlighted(), id);
    EXPECT_EQ(st(id).background, kYellow);
    EXPECT_EQ(st(id).font.weight, 700);
    const ui::ControlState& box = st(hl().box());
    EXPECT_EQ(box.type, ui::ControlType::Box);
    EXPECT_TRUE(box.visible);
    EXPECT_EQ(box.color, kBlack);
    EXPECT_EQ(box.background, required ? kRed : kYellow);
    EXPECT_EQ(box.at, (ui::Rect{at.x - 2, at.y - 2, at.w + 4, at.h + 4}));
    const ui::ControlState& sign = st(hl().indicator());
    EXPECT_EQ(sign.type, ui::ControlType::String);
    EXPECT_TRUE(sign.visible);
    EXPECT_EQ(sign.text, "\xBB");
    EXPECT_EQ(sign.color, kGrey);
    EXPECT_EQ(sign.at.x, at.x - 8);
    EXPECT_EQ(sign.at.y, at.y);
    EXPECT_GT(sign.at.w, 0);
  }
  void expect_nothing_highlighted() {
    EXPECT_EQ(hl().highlighted(), 0);
    if (hl().box()) EXPECT_FALSE(st(hl().box()).visible);
    if (hl().indicator()) EXPECT_FALSE(st(hl().indicator()).visible);
  }

  std::unique_ptr<ui::Window> w;
  std::unique_ptr<WindowAids> aids;
};

TEST_F(HighlightTest, TabbingMarksEachFieldInTurnAndLeavingRestoresIt) {
  open(login());
  struct Field {
    int id;
    ui::Rect at;
    bool required;
  } fields[] = {{kServer, {60, 10, 100, 12}, false},
                {kUser, {60, 30, 100, 12}, false},
                {kPassword, {60, 50, 100, 12}, true}};
  for (size_t i = 0; i < std::size(fields); ++i) {
    if (i > 0) {
      ASSERT_TRUE(ui::input_key(w->id(), ui::key::Tab));
      ASSERT_EQ(next(*w), P(ui::ev::Selected, fields[i].id));
    }
    expect_highlighted(fields[i].id, fields[i].at, fields[i].required);
  }
  // what the focus left is as it was: the server white and italic, the user default
  EXPECT_EQ(st(kServer).background, kWhite);
  EXPECT_EQ(st(kServer).font.weight, 0);
  EXPECT_TRUE(st(kServer).font.italic);
  EXPECT_EQ(st(kUser).background, ui::kNoColor);
  EXPECT_EQ(st(kUser).font.weight, 0);
  // onto a button: nothing is marked, the password looks as before
  ASSERT_TRUE(ui::input_key(w->id(), ui::key::Tab));
  ASSERT_EQ(next(*w), P(ui::ev::Selected, kConnect));
  expect_nothing_highlighted();
  EXPECT_EQ(st(kPassword).background, ui::kNoColor);
  EXPECT_EQ(st(kConnect).background, ui::kNoColor);
  // the frame and indicator were made once and are reused
  EXPECT_EQ(w->control_ids().size(), 7u);
}

TEST_F(HighlightTest, ItalicTextTurnsBoldAndStaysItalic) {
  open(login());
  EXPECT_EQ(w->prop_int(kServer, ui::Prop::FontStyle), 700 | ui::kFontItalic);
}

TEST_F(HighlightTest, ControlsThatNeverTakeTheHighlighting) {
  ui::WindowSpec s = login();
  ui::ControlSpec ro = entry(kReadOnly, {60, 60, 50, 12});
  ro.read_only = true;
  ui::ControlSpec hidden = entry(kHidden, {60, 70, 50, 12});
  ui::ControlSpec sheet{ui::ControlType::Sheet, kSheet};
  sheet.at = {0, 95, 200, 15};
  ui::ControlSpec tab{ui::ControlType::Tab, kTab, "Prva"};
  tab.parent = kSheet;
  s.controls.insert(s.controls.end(), {ro, hidden, sheet, tab});
  open(s);
  struct Case {
    const char* what;
    int id;
  } cases[] = {{"read-only entry", kReadOnly}, {"button", kConnect}, {"default button", kConnect},
               {"cancel button", kCancel},     {"sheet", kSheet}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w->select(kServer);
    ASSERT_EQ(next(*w), P(ui::ev::Selected, kServer));
    ASSERT_EQ(hl().highlighted(), kServer);
    w->select(c.id);
    ASSERT_EQ(next(*w), P(ui::ev::Selected, c.id));
    expect_nothing_highlighted();
    EXPECT_EQ(st(c.id).font.weight, 0);
    EXPECT_EQ(st(kServer).background, kWhite);
  }
  // an entry that is hidden while it has the focus loses its marks
  w->select(kHidden);
  ASSERT_EQ(next(*w), P(ui::ev::Selected, kHidden));
  ASSERT_EQ(hl().highlighted(), kHidden);
  w->hide(kHidden);
  ASSERT_TRUE(idle_once(*w));
  expect_nothing_highlighted();
  EXPECT_EQ(st(kHidden).background, ui::kNoColor);
  // and one made read-only too
  w->select(kUser);
  ASSERT_EQ(next(*w), P(ui::ev::Selected, kUser));
  w->set_prop(kUser, ui::Prop::ReadOnly, "1");
  ASSERT_TRUE(idle_once(*w));
  expect_nothing_highlighted();
}

TEST_F(HighlightTest, ListsAreFramedButKeepTheirLook) {
  ui::WindowSpec s = login();
  ui::ControlSpec list{ui::ControlType::List, kList};
  list.at = {10, 95, 180, 40};
  list.background = kWhite;
  s.controls.push_back(list);
  open(s);
  w->select(kList);
  ASSERT_EQ(next(*w), P(ui::ev::Selected, kList));
  EXPECT_EQ(hl().highlighted(), kList);
  EXPECT_EQ(st(kList).background, kWhite);
  EXPECT_EQ(st(kList).font.weight, 0);
  EXPECT_TRUE(st(hl().box()).visible);
  EXPECT_EQ(st(hl().box()).at, (ui::Rect{8, 93, 184, 44}));
  EXPECT_TRUE(st(hl().indicator()).visible);
}

TEST_F(HighlightTest, FollowsTheFocusedControlWhenTheProcedureMovesIt) {
  open(login());
  ASSERT_TRUE(w->set_position(kServer, 70, 12, 90, 14));
  ASSERT_TRUE(idle_once(*w));
  expect_highlighted(kServer, {70, 12, 90, 14}, false);
  // made required on the way: the frame turns red
  w->set_prop(kServer, ui::Prop::Req, "1");
  ASSERT_TRUE(idle_once(*w));
  EXPECT_EQ(st(hl().box()).background, kRed);
  // after all that, leaving still restores what the server had before
  w->select(kUser);
  ASSERT_EQ(next(*w), P(ui::ev::Selected, kUser));
  EXPECT_EQ(st(kServer).background, kWhite);
  EXPECT_EQ(w->prop_int(kServer, ui::Prop::FontStyle), ui::kFontItalic);
}

TEST_F(HighlightTest, FrameAndIndicatorRemovedByTheProcedureAreMadeAgain) {
  open(login());
  const int box = hl().box(), sign = hl().indicator();
  ASSERT_EQ(w->destroy_control(box), 1);
  ASSERT_EQ(w->destroy_control(sign), 1);
  ASSERT_TRUE(idle_once(*w));
  EXPECT_NE(w->control(hl().box()), nullptr);
  expect_highlighted(kServer, {60, 10, 100, 12}, false);
}

TEST_F(HighlightTest, RefreshPutsBackWhatTheProcedureOverwrote) {
  open(login());
  w->set_prop(kServer, ui::Prop::Background, std::to_string(kWhite));
  w->hide(hl().box());
  hl().refresh();
  expect_highlighted(kServer, {60, 10, 100, 12}, false);
}

TEST_F(HighlightTest, SettingsSwitchEachStepOff) {
  struct Case {
    const char* what;
    HighlightSettings s;
    bool recoloured, bold, box, sign;
  };
  HighlightSettings no_colour, no_bold, no_box, no_sign;
  no_colour.CHANGECOLOR = 0;
  no_bold.USEBOLDTEXT = 0;
  no_box.DISPLAYBOX = 0;
  no_sign.DISPLAYINDICATOR = 0;
  const Case cases[] = {{"CHANGECOLOR off", no_colour, false, false, true, true},
                        {"USEBOLDTEXT off", no_bold, true, false, true, true},
                        {"DISPLAYBOX off", no_box, true, true, false, true},
                        {"DISPLAYINDICATOR off", no_sign, true, true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    aids.reset();
    w.reset();
    open(login(), c.s);
    EXPECT_EQ(st(kServer).background == kYellow, c.recoloured);
    EXPECT_EQ(st(kServer).font.weight == 700, c.bold);
    EXPECT_EQ(hl().box() != 0 && st(hl().box()).visible, c.box);
    EXPECT_EQ(hl().indicator() != 0 && st(hl().indicator()).visible, c.sign);
  }
}

TEST_F(HighlightTest, OtherColoursSizeAndCharacter) {
  HighlightSettings s;
  s.BOXSIZE = 5;
  s.INDICATOROFFSET = 12;
  s.BOXBORDERCOLOR = 0x112233;
  s.BOXFILLCOLOR = 0x445566;
  s.INDICATORCHARACTER = ">>>";  // longer than its two characters
  open(login(), s);
  EXPECT_EQ(st(hl().box()).at, (ui::Rect{55, 5, 110, 22}));
  EXPECT_EQ(st(hl().box()).color, 0x112233);
  EXPECT_EQ(st(hl().box()).background, 0x445566);
  EXPECT_EQ(st(hl().indicator()).text, ">>");
  EXPECT_EQ(st(hl().indicator()).at.x, 48);
}

TEST_F(HighlightTest, DetachingPutsTheLookBackAndClosingForgetsTheWindow) {
  open(login());
  aids.reset();
  EXPECT_EQ(st(kServer).background, kWhite);
  EXPECT_EQ(st(kServer).font.weight, 0);
  // no longer watching: the next field stays plain
  ASSERT_TRUE(ui::input_key(w->id(), ui::key::Tab));
  ASSERT_EQ(next(*w), P(ui::ev::Selected, kUser));
  EXPECT_EQ(st(kUser).background, ui::kNoColor);

  // a window that closes before its aids are dropped
  aids = attach_highlighter(*w);
  w->close();
  EXPECT_FALSE(aids->attached());
  w.reset();
  aids.reset();  // touches nothing
}

TEST_F(HighlightTest, TypesByTheRuntimesNumbers) {
  const HighlightSettings plain;
  HighlightSettings no_drop;
  no_drop.EXCLUDEDROPLIST = 1;
  const int never[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 13, 18, 19, 20, 22, 24, 25, 32, 35, 37, 38, 39, 128, 270};
  for (int t : never) EXPECT_EQ(highlight_kind(t, plain), HighlightKind::Never) << t;
  for (int t : {14, 33, 40}) EXPECT_EQ(highlight_kind(t, plain), HighlightKind::FrameOnly) << t;
  for (int t : {8, 11, 12, 15, 16, 17, 21, 36}) EXPECT_EQ(highlight_kind(t, plain), HighlightKind::Full) << t;
  EXPECT_EQ(highlight_kind(ui::ControlType::DropList, no_drop), HighlightKind::Never);
  EXPECT_EQ(highlight_kind(ui::ControlType::List, no_drop), HighlightKind::FrameOnly);
  // every type of the window model that can hold the focus: buttons and sheets only
  // are excluded
  EXPECT_EQ(highlight_kind(ui::ControlType::Button, plain), HighlightKind::Never);
  EXPECT_EQ(highlight_kind(ui::ControlType::Sheet, plain), HighlightKind::Never);
}

}  // namespace
}  // namespace vel::browse
