// The menu table and the colours of the menu style "AUTO".
#include <gtest/gtest.h>

#include <set>

#include "app/menu.h"
#include "app/procedures.h"

namespace zok::test {
namespace {

namespace ui = vel::ui;

TEST(MenuColours, BlendsRunFromWhiteOrBlackTowardTheColour) {
  struct Case {
    int32_t colour;
    int p;
    bool from_black;
    int32_t expect;
  } cases[] = {
      {0x00FF0000, 0, false, 0x00FFFFFF},    // 0 %: white itself
      {0x00FF0000, 100, false, 0x00FF0000},  // 100 %: the colour
      {0x00FF0000, 50, false, 0x00FF8080},   // blue half way: 255 - 127 in red and green
      {0x00102030, 10, false, 0x00E8E9EB},   // each channel on its own, cut toward white
      {0x00FF0000, 150, false, 0x00FF0000},  // at most 100 %
      {0x00804020, 80, true, 0x00663319},    // black toward the colour, cut toward black
      {0x00FFFFFF, 50, true, 0x007F7F7F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.colour << " " << std::dec << c.p);
    EXPECT_EQ(c.from_black ? blend_from_black(c.colour, c.p) : blend_from_white(c.colour, c.p), c.expect);
  }
}

TEST(MenuColours, AutoStyleFollowsTheCaptionColourOnlyWhenThemed) {
  const ui::MenuStyle m = auto_menu_style(0x00FF0000, 0x00000000, true);
  EXPECT_EQ(m.selection_border, blend_from_white(0x00FF0000, 50));
  EXPECT_EQ(m.text, 0);
  // the bar lies between its gradient's ends, lighter than the selected item
  EXPECT_NE(m.bar, ui::kNoColor);
  EXPECT_GT(m.bar & 0xFF, m.selected_item & 0xFF);
  EXPECT_TRUE(auto_menu_style(0x00FF0000, 0, false).is_default()) << "classic desktop: classic colours";
  EXPECT_TRUE(auto_menu_style(ui::kNoColor, 0, true).is_default());
}

TEST(MenuTable, NumbersAreUniqueAndEveryProcedureIsInTheTable) {
  std::set<int> ids;
  std::set<std::string> names;
  for (const std::string& n : procedure_names()) names.insert(n);
  for (const MenuEntry& e : menu_entries()) {
    if (e.id) EXPECT_TRUE(ids.insert(e.id).second) << e.text;
    if (e.procedure) EXPECT_TRUE(names.count(e.procedure)) << e.procedure << " missing from the table";
    EXPECT_EQ(menu_entry(e.id), e.id ? &e : nullptr);
  }
  for (const ToolEntry& t : tool_entries()) EXPECT_TRUE(ids.insert(t.id).second) << t.tip;
  EXPECT_EQ(menu_entry(4242), nullptr);
}

TEST(ProcedureTable, SetAndFindByExactName) {
  auto fn = +[] {};
  EXPECT_EQ(find_procedure("EvidencijaUM"), nullptr);
  EXPECT_EQ(set_procedure("EvidencijaUM", fn), nullptr);
  EXPECT_EQ(find_procedure("EvidencijaUM"), fn);
  EXPECT_EQ(find_procedure("evidencijaum"), nullptr);
  EXPECT_EQ(set_procedure("EvidencijaUM", nullptr), fn);
  EXPECT_EQ(find_procedure("NoSuchProcedure"), nullptr);
}

}  // namespace
}  // namespace zok::test
