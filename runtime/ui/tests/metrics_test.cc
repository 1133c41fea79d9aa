// Text sizes without a screen (the rule dialog units are defined by), through a
// window's fonts, and the screen facts a front publishes.
#include <gtest/gtest.h>

#include "runtime/ui/tests/test_util.h"

namespace vel::ui {
namespace {

// With no screen a character is 4 units wide and 8 high at the default 9 points, and both scale
// with size/9. Bold adds a tenth to the width, and heights round up: 12 points gives 3 x 4 x 12/9
// = 16 wide and 8 x 12/9 = 10.67, so 11 high.
TEST(MetricsTest, HeadlessTextSizesFollowTheDialogUnitRule) {
  Font bold;
  bold.weight = 700;
  Font big;
  big.size = 18;
  Font twelve;
  twelve.size = 12;
  struct Case {
    const char* what;
    Font font;
    const char* text;
    TextSize expect;
  } cases[] = {
      {"empty: one line high", {}, "", {0, 8}},
      {"four characters", {}, "abcd", {16, 8}},
      {"trailing blanks count", {}, "ab  ", {16, 8}},
      {"bold is a tenth wider", bold, "abcdefghij", {44, 8}},
      {"twice the points, twice the size", big, "ab", {16, 16}},
      {"12 points round up", twelve, "abc", {16, 11}},
      {"lines: the widest, all their heights", {}, "ab\ncdef\ng", {16, 24}},
      {"CR LF is one break", {}, "ab\r\ncd", {8, 16}},
      {"Windows-1250 letters are one character each", {}, "\x9A\xE8\xE6\x9E\xF0", {20, 8}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(approximate_text_size(c.font, c.text), c.expect) << c.what;
    // With no front, measure_text falls back to the same approximation.
    EXPECT_EQ(measure_text(c.font, c.text), c.expect) << c.what << " (no front: the same)";
  }
  // Each text is measured on its own, in order; an empty text still counts as one line high.
  const std::vector<TextSize> many = measure_texts({}, {"a", "", "abc"});
  EXPECT_EQ(many, (std::vector<TextSize>{{4, 8}, {0, 8}, {12, 8}}));
  EXPECT_TRUE(measure_texts({}, {}).empty());
}

TEST(MetricsTest, AControlsTextIsMeasuredInItsOwnFontOverTheWindows) {
  set_front(nullptr);
  WindowSpec s;
  s.font.size = 18;
  ControlSpec plain{ControlType::String, 1, "abcd"};
  ControlSpec small{ControlType::String, 2, "abcd"};
  small.font.size = 9;
  ControlSpec bold{ControlType::String, 3, "abcdefghij"};
  bold.font.weight = 700;
  s.controls = {plain, small, bold};
  Window w(s);
  // Text measured for a control uses the window's 18 points, doubling 4x8 to 8x16 per character.
  EXPECT_EQ(w.text_size(1, "ab"), (TextSize{16, 16}));  // the window's 18 points
  EXPECT_EQ(w.prop_int(1, Prop::TextWidth), 32);
  EXPECT_EQ(w.prop_int(1, Prop::TextHeight), 16);
  // A control's own size replaces the window's: 4 characters x 4 = 16 at 9 points.
  EXPECT_EQ(w.prop_int(2, Prop::TextWidth), 16);  // its own 9 points
  // Weight set on the control keeps the window's size.
  EXPECT_EQ(w.font(3).size, 18);
  EXPECT_EQ(w.font(3).weight, 700);
  EXPECT_EQ(w.prop_int(3, Prop::TextWidth), 88);  // 10 x 8 x 1.1
  // a hidden text control carries a list's font for measuring, as the auto-size does
  const int hidden = w.create_control(ControlType::Text);
  w.set_prop(hidden, Prop::FontName, "DejaVu Sans");
  w.set_prop(hidden, Prop::FontSize, "9");
  w.set_prop(hidden, Prop::Text, "12345");
  // 5 characters x 4 at 9 points = 20, measured in the fonts set on the hidden control.
  EXPECT_EQ(w.prop_int(hidden, Prop::TextWidth), 20);
  EXPECT_EQ(w.font(hidden).name, "DejaVu Sans");
}

TEST(MetricsTest, ScreenFactsArePublishedAndReadBack) {
  reset_screen_info();
  EXPECT_EQ(system_color(syscolor::ActiveCaption), 0xD1B499);  // Windows' default
  EXPECT_EQ(system_color(syscolor::MenuText), 0);
  // Indices outside the colour table give kNoColor.
  EXPECT_EQ(system_color(-1), kNoColor);
  EXPECT_EQ(system_color(31), kNoColor);
  EXPECT_EQ(screen_info().max_touches, 0);
  ScreenInfo info;
  info.desktop = {0, 0, 700, 500};
  info.max_touches = 10;
  info.colors[syscolor::ActiveCaption] = 0x123456;
  // Published values replace the defaults until reset_screen_info restores them.
  publish_screen_info(info);
  EXPECT_EQ(screen_info().desktop, (Rect{0, 0, 700, 500}));
  EXPECT_EQ(screen_info().max_touches, 10);
  EXPECT_EQ(system_color(syscolor::ActiveCaption), 0x123456);
  reset_screen_info();
  EXPECT_EQ(screen_info().desktop, (Rect{0, 0, 585, 410}));
}

}  // namespace
}  // namespace vel::ui
