// The window aids the program installs: every WINDOWMANAGER window gets the field
// highlighting and keyboard navigation of shared/browse, with OK and Cancel among the
// navigator's excluded controls; headless, on the real window model.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/window_aids.h"
#include "bransk/globals.h"
#include "bransk/window_manager.h"
#include "runtime/ui/events.h"
#include "runtime/ui/front.h"

namespace zok::test {
namespace {

namespace ui = vel::ui;
namespace ev = ui::ev;
using bransk::Level;

char g_name[20], g_city[20];
enum { kName = 1, kCity, kOk, kCancel };

ui::ControlSpec entry(int id, char* field) {
  ui::ControlSpec c{ui::ControlType::Entry, id};
  c.use = {vel::Type::String, field, sizeof g_name, 0};
  c.picture = "@s19";
  return c;
}

// A dialog played by a script: `move` in the first entry (which has the focus), then
// Right and Enter on OK.
class Dialog : public bransk::WINDOWMANAGER {
 public:
  Dialog(bool ok_after_open, int move)
      : WINDOWMANAGER("AidsDialog", nullptr, nullptr), late_(ok_after_open), move_(move) {}

  Level INIT() override {
    if (Level l = WINDOWMANAGER::INIT(); l != Level::Benign) return l;
    if (!late_) set_buttons();
    ui::WindowSpec s;
    s.caption = "Aids";
    s.controls = {entry(kName, g_name), entry(kCity, g_city), ui::ControlSpec{ui::ControlType::Button, kOk, "&OK"},
                  ui::ControlSpec{ui::ControlType::Button, kCancel, "Cancel"}};
    Level l = OPEN(s);
    if (late_) set_buttons();
    attached = attachment() != nullptr;
    return l;
  }
  Level TAKEEVENT() override {
    ui::Window& w = *window();
    if (w.event() == ev::OpenWindow) w.press_key(move_);
    if (w.event() == ev::Selected) {
      selected.push_back(w.field());
      if (w.field() == kCity && !city_seen_) {
        city_seen_ = true;
        city_background = w.prop(kCity, ui::Prop::Background);
        city_style = w.prop_int(kCity, ui::Prop::FontStyle);
        w.select(kOk);
        w.press_key(ui::key::Right);
        w.press_key(ui::key::Enter);
      }
    }
    return WINDOWMANAGER::TAKEEVENT();
  }

  bool attached = false;
  std::vector<int> selected;
  std::string city_background;
  int64_t city_style = 0;

 private:
  void set_buttons() {
    SETOKCONTROL(kOk);
    SETCANCELCONTROL(kCancel);
  }
  bool late_;
  int move_;
  bool city_seen_ = false;
};

class WindowAids : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::set_front(nullptr);
    bransk::GLOBALREQUEST() = 0;
  }
  void TearDown() override { remove_window_aids(); }
};

TEST_F(WindowAids, EveryManagedWindowIsHighlightedAndOkKeepsItsKeys) {
  install_window_aids();
  for (bool late : {false, true}) {
    SCOPED_TRACE(late ? "OK and Cancel set after OPEN" : "OK and Cancel set before OPEN");
    Dialog d(late, ui::key::Down);
    EXPECT_EQ(d.RUN(), bransk::kRequestCompleted) << "Enter on OK did not press it";
    EXPECT_TRUE(d.attached);
    // Down moved from the first entry to the second, which got the program's look.
    ASSERT_GE(d.selected.size(), 2u);
    EXPECT_EQ(d.selected[0], kName);
    EXPECT_EQ(d.selected[1], kCity);
    EXPECT_EQ(d.city_background, std::to_string(0x00FFFF));
    EXPECT_EQ(d.city_style & 0xFFF, 700);
    // Right on OK is the runtime's there (OK is excluded): the focus never reached Cancel.
    EXPECT_EQ(std::count(d.selected.begin(), d.selected.end(), kCancel), 0);
  }
}

TEST_F(WindowAids, WithoutTheHookWindowsStayPlain) {
  remove_window_aids();
  Dialog d(false, ui::key::Tab);  // the runtime's own Tab, no navigator needed
  EXPECT_EQ(d.RUN(), bransk::kRequestCompleted);
  EXPECT_FALSE(d.attached);
  ASSERT_GE(d.selected.size(), 2u);
  EXPECT_EQ(d.selected[1], kCity);
  EXPECT_NE(d.city_background, std::to_string(0x00FFFF));
  EXPECT_NE(d.city_style & 0xFFF, 700);
}

}  // namespace
}  // namespace zok::test
