// A procedure's pop-up menu: items acting as buttons, their state, and the extra text
// a browse appends (list formats), answered headless.
#include <gtest/gtest.h>

#include "bransk/popup_class.h"
#include "bransk/tests/ui_answers.h"
#include "runtime/core/text.h"
#include "runtime/ui/window.h"

namespace bransk::test {
namespace {

namespace ui = vel::ui;
enum { kList = 1, kMarkice = 4, kIspis = 6 };

ui::WindowSpec browse_spec() {
  ui::WindowSpec s;
  s.caption = "OTPREMNICE";
  s.controls = {ui::ControlSpec{ui::ControlType::Button, kMarkice, "U\x8ANE MARKICE"},
                ui::ControlSpec{ui::ControlType::Button, kIspis, "&ISPIS"}};
  return s;
}

// The events a window holds now, up to the first Selected (the window's own start).
std::vector<std::pair<int, int>> events_until_idle(ui::Window& w, int n) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < n && w.accept(); ++i) out.push_back({w.event(), w.field()});
  return out;
}

class PopupClassTest : public testing::Test {
 protected:
  UiAnswers answers;
  ui::Window w{browse_spec()};
  POPUPCLASS popup;
  void SetUp() override {
    events_until_idle(w, 2);  // OpenWindow, Selected
    popup.INIT(&w);
    ASSERT_TRUE(popup.ADDITEMMIMIC("Markice", kMarkice, "[19](wachild.ico)U\x8ANE MARKICE"));
    ASSERT_TRUE(popup.ADDITEMMIMIC("Ispis", kIspis));
  }
};

TEST_F(PopupClassTest, ItemsActAsTheirButtons) {
  EXPECT_EQ(popup.MENUTEXT(), "[19](wachild.ico)U\x8ANE MARKICE|&ISPIS");
  answers.popup_answers = {2};
  EXPECT_EQ(popup.ASK(), "Ispis");
  ASSERT_TRUE(w.accept());
  EXPECT_EQ(w.event(), ui::ev::Accepted);
  EXPECT_EQ(w.accepted(), kIspis);  // as if the button were pressed
  ASSERT_EQ(answers.popups.size(), 1u);
  EXPECT_EQ(answers.popups[0].menu.find(1)->icon, "wachild.ico");
}

TEST_F(PopupClassTest, ADisabledButtonDisablesItsItem) {
  w.disable(kIspis);
  EXPECT_FALSE(popup.GETITEMENABLED("ispis"));
  EXPECT_EQ(popup.MENUTEXT(), "[19](wachild.ico)U\x8ANE MARKICE|~&ISPIS");
  answers.popup_answers = {2};
  EXPECT_EQ(popup.ASK(), "");  // the runtime never returns a disabled item
  w.enable(kIspis);
  w.hide(kMarkice);
  EXPECT_FALSE(popup.GETITEMENABLED("Markice"));
  EXPECT_TRUE(popup.GETITEMENABLED("Ispis"));
  popup.SETITEMENABLE("Ispis", false);  // switched off by the procedure
  EXPECT_FALSE(popup.GETITEMENABLED("Ispis"));
  popup.SETITEMCHECK("Markice", true);
  EXPECT_EQ(popup.MENUTEXT(), "+~[19](wachild.ico)U\x8ANE MARKICE|~&ISPIS");
}

TEST_F(PopupClassTest, ExtraTextIsNumberedOnItsOwn) {
  popup.ADDSEPARATOR();
  ASSERT_TRUE(popup.ADDITEMEVENT("Osvezi", ui::ev::User + 5));
  const char* formats = "List &Formats{+Default|Mine|-|Format &Setup...}";
  answers.popup_answers = {5, 3};
  int extra = -1;
  EXPECT_EQ(popup.ASK(formats, &extra), "");
  EXPECT_EQ(extra, 2);  // "Mine"
  ASSERT_EQ(answers.popups.size(), 1u);
  EXPECT_EQ(answers.popups[0].menu.count, 6);
  EXPECT_EQ(popup.ASK(formats, &extra), "Osvezi");
  EXPECT_EQ(extra, 0);
  ASSERT_TRUE(w.accept());
  EXPECT_EQ(w.event(), ui::ev::User + 5);
  EXPECT_EQ(popup.ASK(formats, &extra), "");  // closed without a choice
  EXPECT_EQ(extra, 0);
}

TEST_F(PopupClassTest, BadItemsAreRefused) {
  EXPECT_FALSE(popup.ADDITEM("A|B", "ab"));          // would make two items
  EXPECT_FALSE(popup.ADDITEM("Sub{x}", "sub"));
  EXPECT_FALSE(popup.ADDITEM("Other", "ISPIS"));     // name in use (any case)
  EXPECT_FALSE(popup.ADDITEM("", "empty"));
  EXPECT_FALSE(popup.SETITEMENABLE("nosuch", true));
  EXPECT_TRUE(popup.ADDITEM("-", ""));
  EXPECT_TRUE(popup.ADDITEM("&Osve\x9Eii", "refresh"));
  EXPECT_EQ(popup.MENUTEXT(), "[19](wachild.ico)U\x8ANE MARKICE|&ISPIS|-|&Osve\x9Eii");
  answers.popup_answers = {3};
  EXPECT_EQ(popup.ASK(), "refresh");  // a plain item only names itself
  answers.popup_answers = {};
}

TEST(PopupClassNoWindowTest, ItemsWithoutAWindowStillAnswer) {
  UiAnswers answers;
  POPUPCLASS popup;
  popup.INIT();
  ASSERT_TRUE(popup.ADDITEMMIMIC("Ispis", 6, "&ISPIS"));
  answers.popup_answers = {1};
  EXPECT_EQ(popup.ASK(), "Ispis");
}

}  // namespace
}  // namespace bransk::test
