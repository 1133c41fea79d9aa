// The locator's conditions and the thumb's steps, and the book drop list over the
// server's rows.
#include <gtest/gtest.h>

#include "bransk/filedrop_class.h"
#include "bransk/locator_class.h"
#include "bransk/step_class.h"
#include "bransk/tables.h"
#include "bransk/tests/browse_fixture.h"
#include "bransk/tests/rows.h"
#include "runtime/ui/events.h"
#include "runtime/ui/input.h"

namespace bransk::test {
namespace {

namespace ui = vel::ui;

// Each case runs on a fresh locator built on the same field. The direction picks the operator:
// ascending gives >= and descending gives <=. A numeric locator keeps only the leading number
// ("5x" gives 5) and leaves it unquoted. Text is quoted with any quote doubled ("O'B" gives
// 'O''B'). The no-case flag wraps both sides in UPPER. Text of only blanks gives an empty
// condition, so nothing is filtered.
TEST(LocatorClassTest, ConditionFollowsTheOrderAndTheFieldsKind) {
  struct Case {
    bool descending, no_case, numeric;
    const char* text;
    const char* condition;
  };
  const Case cases[] = {
      {false, false, true, "500", "NOTP:BROJ >= 500"},
      {true, false, true, "500", "NOTP:BROJ <= 500"},
      {false, false, true, "5x", "NOTP:BROJ >= 5"},
      {false, false, false, "ab", "NOTP:BROJ >= 'ab'"},
      {false, true, false, "ab", "UPPER(NOTP:BROJ) >= UPPER('ab')"},
      {false, false, false, "O'B", "NOTP:BROJ >= 'O''B'"},
      {false, false, false, "   ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LOCATORCLASS l;
    // The field expression passed here is the left side of every condition, exactly as written.
    l.INIT(0, "NOTP:BROJ");
    l.SETORDER(c.descending, c.no_case);
    l.SETNUMERIC(c.numeric);
    l.SET(c.text);
    EXPECT_EQ(l.CONDITION(), c.condition);
  }
}

// TAKEKEY returns true only for keys it consumes. Ctrl+C is declined and leaves the text as it
// was. Backspace removes the last character, and is declined once CLEAR has emptied the text.
TEST(LocatorClassTest, TypedKeysBuildTheText) {
  LOCATORCLASS l;
  l.INIT(0, "NAZ:NAZIV1");
  EXPECT_TRUE(l.TAKEKEY('K'));
  EXPECT_TRUE(l.TAKEKEY('u'));
  EXPECT_FALSE(l.TAKEKEY(ui::key::Ctrl | 'C'));
  EXPECT_EQ(l.TEXT(), "Ku");
  EXPECT_TRUE(l.TAKEKEY(ui::key::Backspace));
  EXPECT_EQ(l.TEXT(), "K");
  l.CLEAR();
  EXPECT_FALSE(l.TAKEKEY(ui::key::Backspace));
}

// The limits map linearly onto 0..100. For 200 this gives (200-100)/(300-100) = 50%. Values
// outside the limits are clamped: 50 gives 0 and 900 gives 100. VALUE runs the same mapping
// backwards, so 50% gives 100 + 0.5*200 = 200, as a text.
TEST(StepClassTest, NumbersMapOntoTheLimits) {
  int32_t low = 100, high = 300, v = 0;
  STEPCLASS s;
  // Each field reference names a 4-byte Long by pointer. PERCENT gets a new reference to v for
  // each case.
  s.SETLIMITS({vel::Type::Long, &low, 4, 0}, {vel::Type::Long, &high, 4, 0});
  const struct { int32_t value; int percent; } cases[] = {{100, 0}, {200, 50}, {300, 100}, {50, 0}, {900, 100}};
  for (const auto& c : cases) {
    v = c.value;
    EXPECT_EQ(s.PERCENT({vel::Type::Long, &v, 4, 0}), c.percent) << c.value;
  }
  EXPECT_EQ(s.VALUE(0), "100");
  EXPECT_EQ(s.VALUE(50), "200");
  EXPECT_EQ(s.VALUE(100), "300");
}

// Texts are placed along the alphabet without regard to case. The empty text is 0% and "ZZ" is
// 100%. VALUE answers with a quoted literal, so 0% gives '' and 100% gives 'Z'.
TEST(StepClassTest, TextsStepOverTheAlphabet) {
  STEPSTRINGCLASS s;
  char text[16] = {};
  auto percent = [&](const char* t) {
    std::snprintf(text, sizeof text, "%s", t);
    return s.PERCENT({vel::Type::CString, text, sizeof text, 0});
  };
  EXPECT_EQ(percent(""), 0);
  EXPECT_LT(percent("Apatin"), percent("Beograd"));
  EXPECT_LT(percent("beograd"), percent("Zrenjanin"));  // case does not matter
  EXPECT_EQ(percent("ZZ"), 100);
  EXPECT_EQ(s.VALUE(0), "''");
  EXPECT_EQ(s.VALUE(100), "'Z'");
  // The value of a percentage lies at or before the texts that give it.
  for (int p : {10, 35, 50, 75, 90}) {
    const std::string v = s.VALUE(p);
    // The surrounding quotes are stripped before the text is fed back to PERCENT. The result may
    // not exceed p, so VALUE never gives a text past its percentage.
    EXPECT_LE(percent(v.substr(1, v.size() - 2).c_str()), p) << p;
  }
}

class FileDropTest : public BrowseTest {};

// The books are added as 3, 1, 99, 2. The view sorts them by PO_KNJIZI and filters out 99, so the
// drop list offers 1, 2, 3 in that order.
TEST_P(FileDropTest, ChoosingABookCopiesItAndTheBrowseFollows) {
  for (int k : {3, 1, 99, 2}) {
    KOTPREM.clear();
    KOTPREM->knjiga = static_cast<int16_t>(k);
    put(KOTPREM->nazivknjige, "Knjiga " + std::to_string(k));
    ASSERT_EQ(KOTPREM.add(), 0);
  }
  vel::files::View books("KNJIGE", KOTPREM);
  VIEWMANAGER books_vm;
  books_vm.INIT(books, &errors);
  books_vm.ADDSORTORDER(KOTPREM, KOTPREM.key("PO_KNJIZI"));
  books_vm.SETFILTER("KOT:Knjiga<>99");
  FILEDROPCLASS drop;
  drop.INIT(*window, kBooks, books_vm);
  drop.ADDFIELD(KOTPREM, "KOT:KNJIGA");
  drop.ADDFIELD(KOTPREM, "KOT:NAZIVKNJIGE");
  drop.ADDUPDATEFIELD(KOTPREM, "KOT:KNJIGA", vel::FieldRef{vel::Type::Short, &book_, 2, 0});
  KOTPREM.clear();
  // OPEN must not touch the shared record buffer; the next check sees 42 still in it.
  KOTPREM->knjiga = 42;  // the buffer as the browse left it
  ASSERT_EQ(drop.OPEN(), 0);
  EXPECT_EQ(KOTPREM->knjiga, 42);
  ASSERT_EQ(drop.ROWS(), 3);  // book 99 is never offered
  // The preselected row is the one matching the current range value, book 2, which is the second
  // of 1, 2, 3.
  EXPECT_EQ(window->prop_int(kBooks, ui::Prop::Selected), 2);  // book 2, the range's
  brw.SETSORT(3);

  ui::input_choose(window->id(), kBooks, 3);  // book 3
  // This user event is posted after the choice as a marker, so the loop stops once every earlier
  // event has been handled.
  constexpr int kDone = ui::ev::User + 79;
  window->post(kDone);
  bool chosen = false;
  // TAKEEVENT returns true when it has taken the choice. The test then applies the range and
  // refreshes the browse itself.
  while (window->accept() && window->event() != kDone)
    if (drop.TAKEEVENT()) {
      chosen = true;
      vm.APPLYRANGE();
      brw.RESETFROMVIEW();
    }
  EXPECT_TRUE(chosen);
  // The update field copied the chosen book's number into book_.
  EXPECT_EQ(book_, 3);
  EXPECT_EQ(shown(), (std::vector<int>{2, 5, 8, 11, 14, 17, 20, 23, 26, 29}));
  drop.KILL();
}

BRANSK_BACKEND_TESTS(FileDropTest);

}  // namespace
}  // namespace bransk::test
