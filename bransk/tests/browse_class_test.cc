// The browse over 1,200 delivery notes on SQLite and PostgreSQL, played as a user
// would: keys and scroll bar through the window's accept loop.
#include <gtest/gtest.h>

#include <numeric>

#include "bransk/globals.h"
#include "bransk/tables.h"
#include "bransk/tests/browse_fixture.h"
#include "bransk/tests/rows.h"
#include "runtime/ui/events.h"
#include "runtime/ui/input.h"
#include "runtime/core/text.h"

namespace bransk::test {
namespace {

namespace ui = vel::ui;
namespace key = vel::ui::key;

// Inclusive run of note numbers in order: numbers(1, 10) is 1 through 10, ten values, since the
// size is to - from + 1.
std::vector<int> numbers(int from, int to) {
  std::vector<int> v(static_cast<size_t>(to - from + 1));
  std::iota(v.begin(), v.end(), from);
  return v;
}

// These tests drive the list with keys over the fixture's 1,200 notes, ten rows a page.
class BrowseClassTest : public BrowseTest {
 protected:
  // All keys are queued on the list control first and then pumped once, so a sequence such as
  // '5','0','0' reaches the browse as one burst through the accept loop.
  void keys(std::initializer_list<int> ks) {
    for (int k : ks) ui::input_key(window->id(), k, kList);
    pump();
  }
};

TEST_P(BrowseClassTest, OpensOnTheFirstPageWithTheFirstRowSelected) {
  EXPECT_EQ(shown(), numbers(1, 10));
  EXPECT_EQ(selected(), 1);
  EXPECT_EQ(customers_shown()[0], "00008");  // note 1: customer 1 + 7
  EXPECT_EQ(vel::clipped(brw.CELL(1, 3)), "Kupac 8");   // the joined customer
  // Only a page and the row after it are read, never the table.
  EXPECT_EQ(window->list(kList)->count(), kPage + 1);
}

// Walks forward a page at a time, keeping only numbers beyond the last one seen, until a page ends
// where the previous one did. The loop bound of kNotes stops the walk if the end is never reached.
TEST_P(BrowseClassTest, PagesToTheEndAndBackOverEveryRow) {
  std::vector<int> seen = shown();
  for (int i = 0; i < kNotes; ++i) {
    keys({key::PgDn});
    const std::vector<int> page = shown();
    ASSERT_EQ(page.size(), static_cast<size_t>(kPage));
    if (page.back() == seen.back()) break;  // at the end: nothing more
    for (int n : page)
      if (n > seen.back()) seen.push_back(n);
  }
  EXPECT_EQ(seen, numbers(1, kNotes));
  EXPECT_EQ(shown(), numbers(kNotes - kPage + 1, kNotes));

  // Going back from 1191..1200, each PgUp must give exactly the ten rows before the current front
  // (1181..1190 next). Prepending them rebuilds 1..1200 only if no row is skipped or repeated.
  std::vector<int> back = shown();
  for (int i = 0; i < kNotes && back.front() > 1; ++i) {
    keys({key::PgUp});
    const std::vector<int> page = shown();
    ASSERT_EQ(page.size(), static_cast<size_t>(kPage));
    ASSERT_LT(page.front(), back.front()) << "page up did not move";
    ASSERT_EQ(page.back(), back.front() - 1) << "a row was skipped going back";
    back.insert(back.begin(), page.begin(), page.end());
  }
  EXPECT_EQ(back, numbers(1, kNotes));
}

// The selection moves inside the page until it reaches the bottom (row 10) or the top. Each line
// key past an edge shifts the page by a single row, from 1..10 to 2..11 and back.
TEST_P(BrowseClassTest, LineKeysScrollOneRowAtTheEdgesOfThePage) {
  keys({key::Down, key::Down});
  EXPECT_EQ(shown(), numbers(1, 10));
  EXPECT_EQ(selected(), 3);
  for (int i = 0; i < 7; ++i) keys({key::Down});
  EXPECT_EQ(shown(), numbers(1, 10));
  EXPECT_EQ(selected(), 10);
  keys({key::Down});  // past the bottom of the page: the page moves one row
  EXPECT_EQ(shown(), numbers(2, 11));
  EXPECT_EQ(selected(), 11);
  // Nine Ups from note 11 reach note 2, the top of page 2..11, without moving the page.
  for (int i = 0; i < 9; ++i) keys({key::Up});
  EXPECT_EQ(selected(), 2);
  keys({key::Up});
  EXPECT_EQ(shown(), numbers(1, 10));
  EXPECT_EQ(selected(), 1);
  keys({key::Up});  // the first row: nothing above
  EXPECT_EQ(shown(), numbers(1, 10));
  EXPECT_EQ(selected(), 1);
}

// CtrlEnd shows the last ten notes, 1191..1200, with the last one selected; Down there changes
// nothing.
TEST_P(BrowseClassTest, EndAndHomeGoToTheLastAndFirstRows) {
  keys({key::CtrlEnd});
  EXPECT_EQ(shown(), numbers(kNotes - 9, kNotes));
  EXPECT_EQ(selected(), kNotes);
  keys({key::Down});
  EXPECT_EQ(selected(), kNotes);
  keys({key::CtrlHome});
  EXPECT_EQ(shown(), numbers(1, 10));
  EXPECT_EQ(selected(), 1);
}

// SETSORT returns 1 when it switches order and 0 when the order is already in force. The customer
// of note n is 1 + 7n % 50. Since 7 and 50 share no factor, each customer gets 1200 / 50 = 24
// notes, so the first page holds only customer 1 and the last page only customer 50.
TEST_P(BrowseClassTest, SortTabsChangeTheOrder) {
  EXPECT_EQ(brw.SETSORT(2), 1);
  EXPECT_EQ(brw.SETSORT(2), 0);  // already in force
  const std::vector<std::string> c = customers_shown();
  ASSERT_EQ(c.size(), static_cast<size_t>(kPage));
  for (const std::string& s : c) EXPECT_EQ(s, "00001");  // 24 notes of customer 1
  keys({key::CtrlEnd});
  for (const std::string& s : customers_shown()) EXPECT_EQ(s, "00050");
  EXPECT_EQ(brw.SETSORT(1), 1);
  EXPECT_EQ(shown(), numbers(1, 10));
}

// The book of note n is 1 + n % 3. Book 2 holds n % 3 == 1 (1, 4, ..., 1198) and book 3 holds n %
// 3 == 2 (2, 5, ...), 400 notes each.
TEST_P(BrowseClassTest, ARangeLimitsTheRowsAndFollowsItsValue) {
  brw.SETSORT(3);  // book 2: notes 1, 4, 7, ...
  EXPECT_EQ(shown(), (std::vector<int>{1, 4, 7, 10, 13, 16, 19, 22, 25, 28}));
  keys({key::CtrlEnd});
  EXPECT_EQ(selected(), 1198);
  // The range reads book_ through the address given to ADDRANGE. The new value takes effect with
  // APPLYRANGE, and RESETFROMVIEW re-reads the list.
  book_ = 3;  // another book chosen
  ASSERT_EQ(vm.APPLYRANGE(), 0);
  brw.RESETFROMVIEW();
  keys({key::CtrlHome});
  EXPECT_EQ(shown(), (std::vector<int>{2, 5, 8, 11, 14, 17, 20, 23, 26, 29}));
  EXPECT_EQ(brw.RECORDS(), kNotes / 3);
}

// Digits typed on the list build the number locator's text, and finding 500 puts it at the top of
// the page. The text stays after other keys, and a value above every number lands on the last
// note.
TEST_P(BrowseClassTest, LocatorTypedOnTheListFindsTheRow) {
  keys({'5', '0', '0'});
  EXPECT_EQ(selected(), 500);
  EXPECT_EQ(shown().front(), 500);
  keys({key::CtrlHome});
  EXPECT_EQ(number_locator.TEXT(), "500");
  brw.LOCATE("99999");  // beyond every row: the last page
  EXPECT_EQ(selected(), kNotes);
}

// The customer locator reads its entry. Typing into the entry and leaving it with Tab locates the
// first note of customer 00017 under the by-customer order.
TEST_P(BrowseClassTest, EntryLocatorFindsTheFirstRowOfTheCustomer) {
  brw.SETSORT(2);
  ui::input_focus(window->id(), kLocatorEntry);
  ui::input_text(window->id(), kLocatorEntry, "00017");
  ui::input_key(window->id(), key::Tab);
  pump();
  EXPECT_EQ(customers_shown().front(), "00017");
  ASSERT_GT(brw.SELECTED(), 0);
  // The selected row's own customer column must match, not just the top row's.
  EXPECT_EQ(vel::clipped(brw.CELL(static_cast<int>(brw.SELECTED()), 2)), "00017");
}

// Under the by-customer order, the thumb at 100 brings the end of the order into view (customer
// 00050) and the thumb at 0 brings the start (00001).
TEST_P(BrowseClassTest, TheThumbStepsOverTheCustomers) {
  brw.SETSORT(2);
  brw.THUMB(100);
  EXPECT_EQ(customers_shown().back(), "00050");
  brw.THUMB(0);
  EXPECT_EQ(customers_shown().front(), "00001");
}

// QUERYRESULT is an 8092-byte text field, and SETQUERY gets the whole buffer. Book 1 means n % 3
// == 0, so of notes 1195..1200 only 1197 and 1200 pass. A blank query lifts the filter.
TEST_P(BrowseClassTest, QueryResultFiltersAndBlankShowsAll) {
  vel::set_string_field(QUERYRESULT(), 8092, "NOTP:BROJ >= 1195 AND NOTP:KNJIGA = 1");
  ASSERT_EQ(brw.SETQUERY(std::string(QUERYRESULT(), 8092)), 0);
  EXPECT_EQ(shown(), (std::vector<int>{1197, 1200}));
  brw.SETSORT(2);  // the query stays in force with another order
  EXPECT_EQ(brw.ROWSSHOWN(), 2);
  vel::set_string_field(QUERYRESULT(), 8092, "");
  ASSERT_EQ(brw.SETQUERY(std::string(QUERYRESULT(), 8092)), 0);
  brw.SETSORT(1);
  EXPECT_EQ(shown(), numbers(1, 10));
}

// After one PgDn the list shows 11..20. An unknown column makes SETQUERY return kInvalidParameter,
// show one message naming the column and leave the view manager's query empty. The page and
// selection are kept, so the next PgDn continues at 21.
TEST_P(BrowseClassTest, AFilterThatDoesNotCompileIsShownAndTheListKept) {
  keys({key::PgDn});
  const std::vector<int> before = shown();
  const int sel = selected();
  EXPECT_EQ(brw.SETQUERY("NOTP:NOSUCH = 1"), vel::kInvalidParameter);
  EXPECT_EQ(shown(), before);
  EXPECT_EQ(selected(), sel);
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_NE(answers.boxes[0].text.find("NOSUCH"), std::string::npos) << answers.boxes[0].text;
  EXPECT_EQ(vm.QUERY(), "");
  keys({key::PgDn});  // still a working list
  EXPECT_EQ(shown().front(), before.back() + 1);
}

// Runs every test of the suite once on SQLite and once on PostgreSQL.
BRANSK_BACKEND_TESTS(BrowseClassTest);

}  // namespace
}  // namespace bransk::test

namespace bransk::test {
namespace {

// Names with Serbian letters in the server's own text order, three rows on screen:
// every row once each way, whatever order the server gives letters like Č and Š, and
// the locator finds a name by its first letters.
class BrowseNamesTest : public BackendTest {};

// Thirteen names, coded 10001 to 10013, go in through the table. The list shows three rows, so
// each direction takes several pages.
TEST_P(BrowseNamesTest, PagesAndLocatesByNameInTheServersOrder) {
  UiAnswers answers;
  const char* names[] = {"Čačak", "Šabac", "Apatin", "Beograd", "Zrenjanin", "Ćuprija", "Đakovo",
                         "Žabalj", "Sombor", "Subotica", "Cerovac", "čelarevo", "O'Brien"};
  int code = 0;
  for (const char* n : names) {
    NAZIVI.clear();
    put(NAZIVI->analitika, std::to_string(10000 + ++code));
    put(NAZIVI->naziv1, n);
    ASSERT_EQ(NAZIVI.add(), 0) << Vel$FILEERRORMSG();
  }
  ui::WindowSpec s;
  ui::ControlSpec list{ui::ControlType::List, 1};
  list.format = "120L~Naziv~@s30@";
  s.controls = {list};
  ui::Window w(s);
  w.list(1)->set_page_rows(3);
  vel::files::View v("NAZ", NAZIVI);
  VIEWMANAGER vm;
  vm.INIT(v);
  BROWSECLASS brw;
  brw.INIT(w, 1, vm);
  brw.ADDFIELD(NAZIVI, "NAZ:NAZIV1");
  brw.ADDSORTORDER(NAZIVI, NAZIVI.key("PO_NAZIVU"));
  LOCATORCLASS loc;
  loc.INIT(0, "NAZ:NAZIV1");
  brw.ADDLOCATOR(loc);
  ASSERT_EQ(brw.OPEN(), 0);
  // Clipped text of column 1 for every row on screen.
  auto page = [&] {
    std::vector<std::string> out;
    for (int r = 1; r <= brw.ROWSSHOWN(); ++r) out.push_back(vel::clipped(brw.CELL(r, 1)));
    return out;
  };
  // The server's order, read straight through the view.
  std::vector<std::string> order;
  std::vector<VIEWMANAGER::Row> all;
  const vel::FieldRef name{vel::Type::CString, NAZIVI->naziv1, sizeof NAZIVI->naziv1, 0};
  // Reads up to 100 rows from the start of the view. The callback loads each row's name from the
  // record buffer through the field reference, which gives the order the server sorts by.
  vm.READ(VIEWMANAGER::From::Start, "", 100,
          [&](std::string&) { order.push_back(vel::clipped(vel::load_text(name))); }, &all);
  ASSERT_EQ(order.size(), std::size(names));

  // Pages down at most ten times, adding each name not yet seen; 13 names at three a page need
  // about five pages. The result must equal the server's order.
  std::vector<std::string> down = page();
  for (int i = 0; i < 10 && down.size() < order.size(); ++i) {
    brw.SCROLL(ui::ListMove::PageDown);
    for (const std::string& n : page())
      if (std::find(down.begin(), down.end(), n) == down.end()) down.push_back(n);
  }
  EXPECT_EQ(down, order);
  // Paging up, each page is walked bottom to top and new names are put in front, so the list is
  // again built in server order.
  std::vector<std::string> up = page();
  for (int i = 0; i < 10 && up.size() < order.size(); ++i) {
    brw.SCROLL(ui::ListMove::PageUp);
    std::vector<std::string> p = page();
    for (auto it = p.rbegin(); it != p.rend(); ++it)
      if (std::find(up.begin(), up.end(), *it) == up.end()) up.insert(up.begin(), *it);
  }
  EXPECT_EQ(up, order);

  // LOCATE takes text in code page 1250 and the cells come back in it. The prefixes are converted
  // to it, and the found cell is converted back to UTF-8. Each selected name must start with its
  // prefix, including the apostrophe and the letter Č.
  for (const char* want : {"Su", "O'B", "Zr", "Ča"}) {
    brw.LOCATE(vel::utf8_to_cp1250(want));
    ASSERT_GT(brw.SELECTED(), 0) << want;
    const std::string got = vel::cp1250_to_utf8(vel::clipped(brw.CELL(static_cast<int>(brw.SELECTED()), 1)));
    EXPECT_EQ(got.substr(0, std::string(want).size()), want);
  }
  // The browse is killed while its window and view manager still exist.
  brw.KILL();
}

BRANSK_BACKEND_TESTS(BrowseNamesTest);

}  // namespace
}  // namespace bransk::test
