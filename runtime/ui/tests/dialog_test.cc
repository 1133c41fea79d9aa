// Pop-up menus, message boxes, and the start and end of a program.
#include <gtest/gtest.h>

#include <atomic>

#include "runtime/ui/api.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/program.h"
#include "runtime/ui/tests/test_util.h"

namespace vel::ui {
namespace {

using testing::next;
using P = std::pair<int, int>;

const char* kMenu = "&Insert|&Change|-|List &Formats{+Default|Other|-|Format &Setup...}|~&Delete";

// Numbering runs over the whole menu depth first, so the submenu's items carry on from the top
// level: Insert 1, Change 2, Default 3, Other 4, Format Setup 5, Delete 6. Separators and the
// submenu heading take no number, which is why the count is 6 while the top level holds 5 entries.
TEST(PopupTest, NumbersItemsOverTheWholeMenu) {
  PopupMenu m = parse_popup(kMenu);
  EXPECT_EQ(m.count, 6);
  ASSERT_EQ(m.items.size(), 5u);  // Insert, Change, -, List Formats{...}, Delete
  EXPECT_TRUE(m.items[2].separator);
  EXPECT_EQ(m.items[3].text, "List &Formats");
  // An item that opens a submenu is never chosen itself, so it keeps number 0 and find cannot
  // reach it.
  EXPECT_EQ(m.items[3].number, 0);
  ASSERT_EQ(m.items[3].items.size(), 4u);
  struct {
    int number;
    const char* text;
    bool checked, disabled;
  } expect[] = {{1, "&Insert", false, false}, {2, "&Change", false, false},
                {3, "Default", true, false},  {4, "Other", false, false},
                {5, "Format &Setup...", false, false}, {6, "&Delete", false, true}};
  // The '+' prefix marks Default as checked and '~' marks Delete as disabled; both markers are
  // dropped from the stored text, while '&' stays in it.
  for (const auto& e : expect) {
    const PopupItem* it = m.find(e.number);
    ASSERT_NE(it, nullptr) << e.number;
    EXPECT_EQ(it->text, e.text);
    EXPECT_EQ(it->checked, e.checked);
    EXPECT_EQ(it->disabled, e.disabled);
  }
  // Numbers run 1..count, so 0 and count+1 are both outside the menu and give null.
  EXPECT_EQ(m.find(0), nullptr);
  EXPECT_EQ(m.find(7), nullptr);
}

TEST(PopupTest, OddTextsStillGiveAMenu) {
  EXPECT_EQ(parse_popup("").count, 0);
  // The empty item between the two bars is numbered neither as an item nor as a separator, leaving
  // a and b as 1 and 2.
  EXPECT_EQ(parse_popup("a||b").count, 2);
  EXPECT_EQ(parse_popup("a{b|c").count, 2);  // an unclosed submenu ends with the text
  EXPECT_EQ(parse_popup("a}|b").count, 2);   // a stray "}" is ignored
  // Both markers may stand together in front of the text.
  EXPECT_EQ(parse_popup("~+x").find(1)->checked, true);
}

TEST(PopupTest, IconsBeforeTheText) {
  struct Case {
    const char* text;
    const char* item_text;
    const char* icon;
    bool checked, disabled;
  } cases[] = {
      {"[19](checkon.ico)&Show", "&Show", "checkon.ico", false, false},
      {"+[PROP:Icon](~checkon.ico)Current", "Current", "checkon.ico", true, false},
      {"[Icon](a.ico)~Off", "Off", "a.ico", false, true},
      {"[prop:icon](wachild.ico)U\x8ANE MARKICE", "U\x8ANE MARKICE", "wachild.ico", false, false},
      {"[PROP:Text](x)Plain", "Plain", "", false, false},  // another property: skipped
      {"[99999999999](x)Long", "Long", "", false, false},
      {"[19]Broken", "[19]Broken", "", false, false},       // not the whole form: text
      {"[19](x.ico", "[19](x.ico", "", false, false},
      {"Text [19](x.ico)", "Text [19](x.ico)", "", false, false},  // only before the text
  };
  // Each case holds one item, so it is always number 1, whatever prefix it had.
  for (const Case& c : cases) {
    PopupMenu m = parse_popup(c.text);
    ASSERT_EQ(m.count, 1) << c.text;
    const PopupItem* it = m.find(1);
    EXPECT_EQ(it->text, c.item_text) << c.text;
    EXPECT_EQ(it->icon, c.icon) << c.text;
    EXPECT_EQ(it->checked, c.checked) << c.text;
    EXPECT_EQ(it->disabled, c.disabled) << c.text;
  }
  // a browse's pop-up with the list-format submenu: icons change no numbers
  PopupMenu m = parse_popup(
      "[19](wachild.ico)U\x8ANE MARKICE|&ISPIS|-|[19](formats.ico)List &Formats{+&Default Format|Mine|-|Format &Setup...}");
  // The two icon prefixes take no numbers: U... 1, &ISPIS 2, Default Format 3, Mine 4, Format
  // Setup 5.
  EXPECT_EQ(m.count, 5);
  EXPECT_EQ(m.items[3].icon, "formats.ico");
  EXPECT_EQ(m.items[3].text, "List &Formats");
  EXPECT_EQ(m.find(3)->text, "&Default Format");
  EXPECT_TRUE(m.find(3)->checked);
  EXPECT_EQ(m.find(5)->text, "Format &Setup...");
}

TEST(PopupTest, AnswersThroughTheHeadlessAnswerer) {
  // With no front, popup and message boxes are answered only by the callbacks given to
  // set_headless_answers, message box first and pop-up second.
  set_front(nullptr);
  int asked = 0;
  set_headless_answers({nullptr, [&](const PopupRequest& r) {
                          ++asked;
                          EXPECT_EQ(r.menu.count, 6);
                          // The first call answers item 4 and every later call answers item 6.
                          return asked == 1 ? 4 : 6;
                        }});
  EXPECT_EQ(popup(kMenu), 4);
  // Item 6 is the disabled Delete, so the answer is turned into 0 as if nothing were chosen.
  EXPECT_EQ(popup(kMenu), 0);  // item 6 is disabled: no choice
  // An empty menu has count 0 and returns 0 at once; asked stays at 2.
  EXPECT_EQ(Vel$POPUP("", -1, -1), 0);  // nothing to choose from: not even asked
  EXPECT_EQ(asked, 2);
  set_headless_answers({});
  // With no pop-up callback the menu counts as closed without a choice.
  EXPECT_EQ(popup(kMenu), 0);  // default: closed without a choice
}

TEST(MessageBoxTest, DefaultAndScriptedAnswers) {
  set_front(nullptr);
  set_headless_answers({});
  // With no callback the box returns its default button, here No.
  EXPECT_EQ(message_box("x", "c", Icon::Question, button::Yes | button::No, button::No), button::No);
  // With no default given, Yes comes back for a Yes|No box.
  EXPECT_EQ(message_box("x", "c", Icon::Question, button::Yes | button::No), button::Yes);
  // Button texts are split at '|' and the default is the 1-based index of a text, so the answer is
  // 2, the second button.
  EXPECT_EQ(message_box_texts("Delete?", "List Format Manager", Icon::Question, "&Yes|&No", 2), 2);

  MessageBoxRequest seen;
  set_headless_answers({[&](const MessageBoxRequest& r) {
                          seen = r;
                          return 1;
                        },
                        nullptr});
  // The text's '|' splits it into lines, and icon code 3 arrives as Icon::Question; the 1 returned
  // is the callback's answer.
  EXPECT_EQ(Vel$MessageBoxS("An error occured: x.|Error level: 3", "List Format Manager", 3,
                            "&OK", 1),
            1);
  EXPECT_EQ(seen.caption, "List Format Manager");
  EXPECT_EQ(seen.lines(), (std::vector<std::string>{"An error occured: x.", "Error level: 3"}));
  EXPECT_EQ(seen.texts, std::vector<std::string>{"&OK"});
  EXPECT_EQ(seen.icon, Icon::Question);
  set_headless_answers({});
}

TEST(ProgramTest, EndsWhenMainCodeReturnsAndClosesOtherThreadsWindows) {
  set_front(nullptr);
  std::atomic<int> child_events{0};
  std::atomic<bool> child_closedown{false};
  std::atomic<int> main_thread{0};
  // run_program returns once this lambda returns, and by then the child thread's window has
  // already been sent CloseDown, as the checks below show.
  int rc = run_program([&] {
    main_thread = current_thread();
    std::atomic<bool> up{false};
    start_thread([&] {
      Window w(WindowSpec{});
      up = true;
      while (w.accept()) {
        ++child_events;
        if (w.event() == ev::CloseDown) child_closedown = true;
      }
    });
    while (!up) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Window frame(WindowSpec{});
    // OpenWindow with control 0 is the first event a new window gives.
    EXPECT_EQ(next(frame), P(ev::OpenWindow, 0));
    // main returns: the frame closes with it
  });
  EXPECT_EQ(rc, 0);
  EXPECT_NE(main_thread.load(), 0);
  EXPECT_TRUE(child_closedown);
}

TEST(ProgramTest, HaltShowsItsTextAndEndsWithItsCode) {
  std::string shown;
  set_headless_answers({[&](const MessageBoxRequest& r) {
                          shown = r.text;
                          // Returning the request's own buttons mask answers the box with whatever
                          // buttons it offered.
                          return r.buttons;
                        },
                        nullptr});
  bool after_halt = false;
  bool ended = false;
  // at_program_end callbacks run on a halt too, not only on a normal return.
  at_program_end([&] { ended = true; });
  int rc = run_program([&] {
    Window w(WindowSpec{});
    w.accept();
    // HALT shows its text in a message box and ends the program with its code; it does not return
    // to this lambda, so after_halt stays false.
    Vel$HALT(3, "List Format Manager cannot work properly!|Program is terminated!");
    after_halt = true;
  });
  // The exit code is HALT's first argument, not 0.
  EXPECT_EQ(rc, 3);
  EXPECT_FALSE(after_halt);
  EXPECT_TRUE(ended);
  EXPECT_EQ(shown, "List Format Manager cannot work properly!|Program is terminated!");
  set_headless_answers({});
}

TEST(ApiTest, StringPropertiesOnTheInnermostWindow) {
  set_front(nullptr);
  WindowSpec s;
  s.controls = {ControlSpec{ControlType::Entry, 1}, ControlSpec{ControlType::Button, 2, "&OK"}};
  Window w(s);
  // Control 0 addresses the window itself. The S functions act on the innermost open window, here
  // w. They return 1 on success, and property names match in any case.
  EXPECT_EQ(Vel$SetPropS(0, "PROP:Text", 0, "UŠNE MARKICE"), 1);
  EXPECT_EQ(w.prop(0, Prop::Text), "UŠNE MARKICE");
  EXPECT_EQ(Vel$SetPropS(2, "prop:tip", 0, "Accept data and close the window"), 1);
  // An unknown property name gives 0, and so does a control number the window lacks (9 below).
  EXPECT_EQ(Vel$SetPropS(2, "PROP:NoSuchThing", 0, "1"), 0);
  EXPECT_EQ(Vel$SetPropS(9, "PROP:Text", 0, "x"), 0);
  char buf[64];
  // The return is always the value's full length, 32, whatever the buffer size. The copy is cut to
  // size-1 characters plus the terminator, so a buffer of 7 holds "Accept".
  EXPECT_EQ(Vel$GetPropS(2, "PROP:Tip", 0, buf, sizeof buf), 32u);
  EXPECT_STREQ(buf, "Accept data and close the window");
  EXPECT_EQ(Vel$GetPropS(2, "PROP:Tip", 0, buf, 7), 32u);  // cut to the buffer
  EXPECT_STREQ(buf, "Accept");

  // A table of round trips through the string form.
  struct {
    int control;
    const char* prop;
    const char* value;
  } cases[] = {
      {1, "PROP:FontName", "DejaVu Sans"}, {1, "PROP:FontSize", "10"}, {1, "PROP:FontStyle", "700"},
      {1, "PROP:FontColor", "255"},       {1, "PROP:Background", "65535"}, {1, "PROP:Xpos", "12"},
      {1, "PROP:Ypos", "7"},              {1, "PROP:Width", "80"},        {1, "PROP:Height", "12"},
      {1, "PROP:Hide", "1"},              {1, "PROP:Disable", "1"},       {1, "PROP:ReadOnly", "1"},
      {1, "PROP:Req", "1"},               {1, "PROP:Picture", "@n-17.2"}, {2, "PROP:Default", "1"},
      {2, "PROP:Icon", "wachild.ico"},     {0, "PROP:Timer", "100"},       {0, "PROP:Width", "300"},
      {1, "PROP:Fill", "255"},            {1, "PROP:LineWidth", "3"},     {1, "PROP:FontCharSet", "238"},
  };
  // Each value must read back as exactly the text that was set, so numeric properties print as
  // plain decimals.
  for (const auto& c : cases) {
    EXPECT_EQ(Vel$SetPropS(c.control, c.prop, 0, c.value), 1) << c.prop;
    Vel$GetPropS(c.control, c.prop, 0, buf, sizeof buf);
    EXPECT_STREQ(buf, c.value) << c.prop;
  }
  // A value that does not parse as a number is refused for a numeric property.
  EXPECT_EQ(Vel$SetPropS(1, "PROP:Width", 0, "wide"), 0);
  Vel$GetPropS(1, "PROP:Type", 0, buf, sizeof buf);
  // The control type reads back as its number in decimal.
  EXPECT_STREQ(buf, "8");
  // An empty string clears a flag, and a cleared flag reads back as "" rather than "0".
  Vel$SetPropS(1, "PROP:Hide", 0, "");
  Vel$GetPropS(1, "PROP:Hide", 0, buf, sizeof buf);
  EXPECT_STREQ(buf, "");
}

TEST(ApiTest, CreateDestroyAndSetPositionForProgramCode) {
  set_front(nullptr);
  WindowSpec s;
  s.controls = {ControlSpec{ControlType::Entry, 1}, ControlSpec{ControlType::Button, 2, "&OK"}};
  Window w(s);
  // With number 0, CREATE takes the next free control number, 3 after the spec's 1 and 2.
  const int32_t box = Vel$CREATE(0, static_cast<int32_t>(ControlType::Box), 0);
  EXPECT_EQ(box, 3);
  // A number already in use makes CREATE fail with 0.
  EXPECT_EQ(Vel$CREATE(1, static_cast<int32_t>(ControlType::String), 0), 0);  // number in use
  Vel$SETPOSITION(box, 10, 20, 30, 40);
  // INT32_MIN leaves that coordinate as it was, so only y changes: {10, 20, 30, 40} becomes {10,
  // 25, 30, 40}.
  Vel$SETPOSITION(box, INT32_MIN, 25, INT32_MIN, INT32_MIN);
  EXPECT_EQ(w.position(box), (Rect{10, 25, 30, 40}));
  char buf[16];
  Vel$GetPropS(box, "PROP:Visible", 0, buf, sizeof buf);
  // A control made by CREATE reads as not visible.
  EXPECT_STREQ(buf, "");
  Vel$DESTROY(box, 0);
  // After DESTROY the number no longer finds a control.
  EXPECT_EQ(w.control(box), nullptr);
}

}  // namespace
}  // namespace vel::ui
