// Query by example: the filter texts made of typed values, the two dialogs played
// headless, and a query's rows on SQLite and PostgreSQL.
#include <gtest/gtest.h>

#include "bransk/query_class.h"
#include "bransk/tests/browse_fixture.h"
#include "bransk/tests/temp_dir.h"
#include "bransk/tests/ui_answers.h"
#include "runtime/core/date.h"
#include "runtime/ui/events.h"
#include "runtime/ui/input.h"

namespace bransk::test {
namespace {

namespace ui = vel::ui;

// The items of the delivery-note browse's query.
void add_note_items(QUERYCLASS& q) {
  // Each item pairs a label and an expression with a picture, and the picture decides how typed
  // values are read: @n05 a number, @s30 text, @d17 a date, and @n6.2b a number shown with two
  // decimals.
  q.ADDITEM("BROJ OTPREMNICE", "UPPER(NOTP:Broj)", "@n05");
  q.ADDITEM("NAZIV KUPCA", "UPPER(NAZ:NAZIV1)", "@s30");
  q.ADDITEM("DATUM", "NOTP:DATUM", "@d17");
  q.ADDITEM("PROCENAT RABATA", "UPPER(NOTP:Rabat)", "@n6.2b");
}

// Numbers take an optional operator and drop the item's UPPER. Text without an operator becomes a
// prefix match: "kupac 1" has 7 characters, giving SUB(...,1,7). Stars make it a containment test,
// and = makes an exact match. Every text is upper-cased with its quotes doubled, so the
// 17-character value stays a single literal. A date becomes its day number, Feb 31 is refused, and
// 12.5 is written with the picture's two decimals.
TEST(QueryClassTest, ValuesBecomeConditions) {
  const std::string day = std::to_string(vel::make_date(3, 15, 2024));
  struct Case {
    size_t item;
    const char* value;
    std::string filter;  // "" with refused: the value is refused
    bool refused = false;
  };
  const Case cases[] = {
      {1, "15", "(NOTP:Broj = 15)"},
      {1, ">= 100", "(NOTP:Broj >= 100)"},
      {1, "<>7", "(NOTP:Broj <> 7)"},
      {1, "abc", "", true},
      {1, "x5", "", true},
      {1, "1,2", "", true},  // grouping in the wrong place is not 12
      {2, "kupac 1", "(SUB(UPPER(NAZ:NAZIV1),1,7) = 'KUPAC 1')"},
      {2, "*ac 4*", "(INSTRING('AC 4',UPPER(NAZ:NAZIV1),1,1) > 0)"},
      {2, "=O'Brien", "(UPPER(NAZ:NAZIV1) = 'O''BRIEN')"},
      {2, "' OR 1=1 OR 'a'='", "(SUB(UPPER(NAZ:NAZIV1),1,17) = ''' OR 1=1 OR ''A''=''')"},
      {2, "   ", ""},
      {3, "15.03.2024", "(NOTP:DATUM = " + day + ")"},
      {3, "<15.3.2024", "(NOTP:DATUM < " + day + ")"},
      {3, "31.02.2024", "", true},
      {4, "12.5", "(NOTP:Rabat = 12.50)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("item ") + std::to_string(c.item) + " value " + c.value);
    QUERYFORMCLASS q;
    q.INIT("BrowseNaloziOTP");
    add_note_items(q);
    std::string why;
    // SETLIMIT returns false and fills why when it refuses a value. In that case no condition is
    // added.
    EXPECT_EQ(q.SETLIMIT(c.item, c.value, &why), !c.refused) << why;
    EXPECT_EQ(q.GETFILTER(), c.filter);
    if (c.refused) EXPECT_NE(why, "");
  }
}

// The limits are kept in the INI file under the name given to INIT. They come back on the next
// opening under the same name, another name sees none, and RESET clears them.
TEST(QueryClassTest, ItemsJoinWithAndAndAreKeptUnderTheName) {
  TempDir dir;
  INICLASS ini;
  ini.INIT(dir / "zok.INI");
  {
    QUERYLISTCLASS q;
    q.INIT("BrowseNaloziOTP", &ini);
    add_note_items(q);
    EXPECT_EQ(q.GETFILTER(), "");  // nothing typed: every row
    ASSERT_TRUE(q.SETLIMIT(1, "<=200"));
    ASSERT_TRUE(q.SETLIMIT(2, "kupac"));
    EXPECT_EQ(q.GETFILTER(), "(NOTP:Broj <= 200) AND (SUB(UPPER(NAZ:NAZIV1),1,5) = 'KUPAC')");
  }
  QUERYLISTCLASS again;  // the next opening of the browse
  again.INIT("BrowseNaloziOTP", &ini);
  add_note_items(again);
  EXPECT_EQ(again.LIMIT(1), "<=200");
  EXPECT_EQ(again.GETFILTER(), "(NOTP:Broj <= 200) AND (SUB(UPPER(NAZ:NAZIV1),1,5) = 'KUPAC')");
  QUERYLISTCLASS other;
  other.INIT("SpisakUsnihMarkica", &ini);
  add_note_items(other);
  EXPECT_EQ(other.GETFILTER(), "");
  again.RESET();
  EXPECT_EQ(again.GETFILTER(), "");
}

TEST(QueryClassTest, FormDialogTakesTheEntriesAndRefusesABadValue) {
  UiAnswers answers;
  QUERYFORMCLASS q;
  q.INIT("EvidencijaUM");
  add_note_items(q);
  int oks = 0;
  // The first OK carries "x5" and is refused with one message box naming the item, and the dialog
  // stays open. The first accepted OK then types valid values and presses again. oks stops that
  // branch from running a second time.
  q.on_event = [&oks](ui::Window& w) {
    if (w.event() == ui::ev::OpenWindow) {
      ui::input_focus(w.id(), 1);
      ui::input_text(w.id(), 1, "x5");  // refused: the dialog stays
      ui::input_press(w.id(), 901);
    } else if (w.accepted() == 901 && ++oks == 1) {
      ui::input_focus(w.id(), 1);
      ui::input_text(w.id(), 1, ">5");
      ui::input_focus(w.id(), 2);
      ui::input_text(w.id(), 2, "kup");
      ui::input_press(w.id(), 901);
    }
  };
  EXPECT_TRUE(q.ASK());
  EXPECT_EQ(q.GETFILTER(), "(NOTP:Broj > 5) AND (SUB(UPPER(NAZ:NAZIV1),1,3) = 'KUP')");
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_NE(answers.boxes[0].text.find("BROJ OTPREMNICE"), std::string::npos);

  q.on_event = [](ui::Window& w) {
    if (w.event() != ui::ev::OpenWindow) return;
    ui::input_focus(w.id(), 1);
    ui::input_text(w.id(), 1, "9");
    ui::input_press(w.id(), 902);  // Cancel: the values stay as they were
  };
  // Cancel (902) makes ASK return false and keeps the earlier ">5" instead of the typed "9".
  EXPECT_FALSE(q.ASK());
  EXPECT_EQ(q.LIMIT(1), ">5");
}

// Choosing row 2 in list 910 raises NewSelection. The text typed into edit 911 then belongs to
// that highlighted item only, so item 1 stays empty.
TEST(QueryClassTest, ListDialogEditsTheHighlightedItem) {
  UiAnswers answers;
  QUERYLISTCLASS q;
  q.INIT("SpisakUsnihMarkica");
  add_note_items(q);
  q.on_event = [](ui::Window& w) {
    if (w.event() == ui::ev::OpenWindow) {
      ui::input_choose(w.id(), 910, 2);  // "NAZIV KUPCA"
    } else if (w.event() == ui::ev::NewSelection) {
      ui::input_focus(w.id(), 911);
      ui::input_text(w.id(), 911, "*pac*");
      ui::input_press(w.id(), 901);
    }
  };
  EXPECT_TRUE(q.ASK());
  EXPECT_EQ(q.LIMIT(1), "");
  EXPECT_EQ(q.GETFILTER(), "(INSTRING('PAC',UPPER(NAZ:NAZIV1),1,1) > 0)");
}

// The query's filter on the browse over the server's rows.
class QueryBrowseTest : public BrowseTest {};

TEST_P(QueryBrowseTest, TheFilterSelectsTheRowsOnTheServer) {
  QUERYLISTCLASS q;
  q.INIT("BrowseNaloziOTP");
  add_note_items(q);
  ASSERT_TRUE(q.SETLIMIT(1, "<=200"));
  ASSERT_TRUE(q.SETLIMIT(2, "kupac 17"));  // customer 17: notes 38, 88, 138, 188
  ASSERT_EQ(brw.SETQUERY(q.GETFILTER()), 0) << vm.LASTERROR();
  EXPECT_EQ(shown(), (std::vector<int>{38, 88, 138, 188}));
  ASSERT_TRUE(q.SETLIMIT(2, "*UPAC 1*"));  // customers 1 and 10 to 19
  ASSERT_TRUE(q.SETLIMIT(1, "<=20"));
  ASSERT_EQ(brw.SETQUERY(q.GETFILTER()), 0) << vm.LASTERROR();
  // notes up to 20 whose customer (1 + 7n % 50) is 1 or 10..19
  std::vector<int> want;
  // The expected notes are recomputed from the fixture's customer rule. For example, n = 2 gives
  // customer 1 + 14 = 15, which falls in 10..19, so note 2 is expected.
  for (int n = 1; n <= 20; ++n) {
    const int c = 1 + (7 * n) % 50;
    if (c == 1 || (c >= 10 && c <= 19)) want.push_back(n);
  }
  EXPECT_EQ(shown(), want);
}

BRANSK_BACKEND_TESTS(QueryBrowseTest);

}  // namespace
}  // namespace bransk::test
