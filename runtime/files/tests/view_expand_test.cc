// Views whose joined tables have several matching rows: one view row per match,
// nested depth first, read both ways, with positions, SKIP, RECORDS, PUT and DELETE.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/core/error.h"
#include "runtime/core/stack.h"
#include "runtime/files/view.h"
#include "view_tables.h"

namespace {

using vel::files::View;
using viewtables::Rows;

using viewtables::Drivers;

// The eight rows of the view with every join outer, in walk order: for each customer by key, each
// order, then each of its lines, and for each of those every phone. Ana gives 2 lines of order 10
// times 2 phones, plus order 11 (no lines) times 2 phones, so 6 rows; Boris and Ceca give 1 each.
// An empty part means that join found no row.
const Rows kAllRows = {"Ana/10/A/111", "Ana/10/A/112", "Ana/10/B/111", "Ana/10/B/112",
                       "Ana/11//111",  "Ana/11//112",  "Boris///221",  "Ceca/12/C/"};

class Expanded : public testing::TestWithParam<Drivers> {
 protected:
  void SetUp() override {
    testtables::register_test_drivers();
    // Skipping here, before the stack and the tables are touched, keeps an unbuilt driver from
    // failing every test of that engine.
    if (!viewtables::available(GetParam())) GTEST_SKIP() << GetParam().main << " is not built";
    // Starts the runtime stack empty so the depth check in TearDown measures only what this test
    // left behind.
    vel::reset_stack();
    // make removes, creates, opens and fills all four tables; a nonzero code is the first create
    // or open failure, or the OR of the add codes.
    ASSERT_EQ(shop.make(), 0) << vel::error_text();
  }
  void TearDown() override {
    shop.drop();
    // Every view call, failed ones included, must leave the runtime stack balanced.
    EXPECT_EQ(vel::stack_depth(), 0u);
  }
  // Collects shop.row() after each successful step from SET on; the loop stops on any nonzero
  // code, so the check below makes sure the walk ended at the end of the view and not on some
  // other error.
  Rows read(View& v, bool forward = true) {
    Rows out;
    EXPECT_EQ(v.set(), 0) << vel::error_text();
    while ((forward ? v.next() : v.previous()) == 0) out.push_back(shop.row());
    EXPECT_EQ(vel::error_code(), vel::kRecordNotAvailable) << vel::error_text();
    return out;
  }
  // Opens the usual view (join_all) with the given inner joins, filter and order.
  void open(View& v, const std::string& inner = "", const char* filter = "",
            const char* order = "") {
    // Joins are declared before the filter and the order, and all of them before OPEN, which
    // parses and checks them.
    shop.join_all(v, inner);
    v.filter(filter).order(order);
    ASSERT_EQ(v.open(), 0) << vel::error_text();
  }

  // The "expand" prefix keeps these table names apart from those of the other view tests;
  // file-based drivers also get a temporary directory and the process id.
  viewtables::Shop shop{GetParam().main, GetParam().other,
                       viewtables::prefix_for(GetParam(), "expand")};
};

TEST_P(Expanded, OneRowPerMatchNestedDepthFirstBothWays) {
  struct Case {
    const char* what;
    const char* inner;
    const char* filter;
    Rows rows;
  };
  // The inner join on lines cannot drop Boris because, with no order, the walk never reaches that
  // join for him. The line filter keeps rows with no article, so an empty article counts as
  // unequal to 'A'.
  const Case cases[] = {
      {"all outer", "", "", kAllRows},
      {"inner orders drop Boris", "N", "",
       {"Ana/10/A/111", "Ana/10/A/112", "Ana/10/B/111", "Ana/10/B/112", "Ana/11//111",
        "Ana/11//112", "Ceca/12/C/"}},
      {"inner lines drop order 11, not Boris (he has no order)", "S", "",
       {"Ana/10/A/111", "Ana/10/A/112", "Ana/10/B/111", "Ana/10/B/112", "Boris///221",
        "Ceca/12/C/"}},
      {"inner phones drop Ceca", "T", "",
       {"Ana/10/A/111", "Ana/10/A/112", "Ana/10/B/111", "Ana/10/B/112", "Ana/11//111",
        "Ana/11//112", "Boris///221"}},
      {"every join inner", "NST", "",
       {"Ana/10/A/111", "Ana/10/A/112", "Ana/10/B/111", "Ana/10/B/112"}},
      {"filter on a line", "", "STA:ARTIKAL <> 'A'",
       {"Ana/10/B/111", "Ana/10/B/112", "Ana/11//111", "Ana/11//112", "Boris///221",
        "Ceca/12/C/"}},
      {"filter on a phone", "", "TEL:BROJ = '112'", {"Ana/10/A/112", "Ana/10/B/112", "Ana/11//112"}},
      {"filter that nothing passes", "", "KUP:SIFRA > 99", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new view for each case, so no join, filter or position carries over between cases.
    View v("V", shop.kup);
    open(v, c.inner, c.filter);
    EXPECT_EQ(read(v), c.rows);
    // Backwards must give exactly the forward rows reversed, expansion included.
    Rows backwards = c.rows;
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(read(v, false), backwards);
  }
}

TEST_P(Expanded, JoinsByConditionAndByUniqueKeyExpandToo) {
  View by_condition("V", shop.kup);
  // A join by a condition, with no key, expands to every matching phone just as a key join does.
  by_condition.join(shop.tel, "TEL:KUPAC = KUP:SIFRA").end();
  ASSERT_EQ(by_condition.open(), 0) << vel::error_text();
  // NARUDZBE and STAVKE are not in this view, so their buffers are cleared to make them show empty
  // in row().
  shop.nar.clear();
  shop.sta.clear();
  EXPECT_EQ(read(by_condition), (Rows{"Ana///111", "Ana///112", "Boris///221", "Ceca///"}));

  // Ceca's order 12 comes after Ana's order 11 because the view walks orders by their own primary
  // key, not by customer.
  View orders("O", shop.nar);  // each order's customer by its unique key, and its lines
  orders.join(shop.kup, shop.kup.key("PO_SIFRI"), {"NAR:KUPAC"}).inner().end();
  orders.join(shop.sta, shop.sta.key("PO_NAR"), {"NAR:BROJ"}).end();
  ASSERT_EQ(orders.open(), 0) << vel::error_text();
  // TELEFONI is not in this view; cleared so its buffer shows empty.
  shop.tel.clear();
  EXPECT_EQ(read(orders), (Rows{"Ana/10/A/", "Ana/10/B/", "Ana/11//", "Ceca/12/C/"}));
  EXPECT_EQ(read(orders, false), (Rows{"Ceca/12/C/", "Ana/11//", "Ana/10/B/", "Ana/10/A/"}));
}

TEST_P(Expanded, TurningAroundAndSkippingInsideTheExpansion) {
  View v("V", shop.kup);
  open(v);
  struct Step {
    const char* what;
    std::function<int()> run;
    int rc;
    const char* row;  // the row then in the buffers
  };
  // Turning around gives the row before the one last shown, not the same row: after NEXT gives row
  // 3, PREVIOUS gives row 2. SKIP 3 after row 2 passes rows 3 to 5, so NEXT gives row 6; SKIP -2
  // then passes rows 5 and 4, so PREVIOUS gives row 3. SKIP 9 from row 3 finds only 5 more rows,
  // fails, and leaves the last row reached in the buffers.
  const Step steps[] = {
      {"SET", [&] { return v.set(); }, 0, nullptr},
      {"NEXT", [&] { return v.next(); }, 0, "Ana/10/A/111"},
      {"NEXT", [&] { return v.next(); }, 0, "Ana/10/A/112"},
      {"NEXT", [&] { return v.next(); }, 0, "Ana/10/B/111"},
      {"PREVIOUS", [&] { return v.previous(); }, 0, "Ana/10/A/112"},
      {"PREVIOUS", [&] { return v.previous(); }, 0, "Ana/10/A/111"},
      {"NEXT", [&] { return v.next(); }, 0, "Ana/10/A/112"},
      {"SKIP 3", [&] { return v.skip(3); }, 0, nullptr},
      {"NEXT", [&] { return v.next(); }, 0, "Ana/11//112"},
      {"SKIP -2", [&] { return v.skip(-2); }, 0, nullptr},
      {"PREVIOUS", [&] { return v.previous(); }, 0, "Ana/10/B/111"},
      {"SKIP 9 runs out", [&] { return v.skip(9); }, vel::kRecordNotAvailable, "Ceca/12/C/"},
      {"PREVIOUS after the end", [&] { return v.previous(); }, 0, "Boris///221"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(s.run(), s.rc) << s.what;
    if (s.row) {
      EXPECT_EQ(shop.row(), s.row) << s.what;
    }
  }
}

// The filter refuses the last rows: NEXT passes over them to the end, and the view
// must come back to the row it showed, in the buffers and in the drivers.
TEST_P(Expanded, AtTheEndTheViewStandsOnTheLastRowShown) {
  View v("V", shop.kup);
  // Only rows 1, 3 and 5 of the eight pass; rows 6 to 8 come after the last row shown.
  open(v, "", "KUP:SIFRA = 1 AND TEL:BROJ = '111'");
  ASSERT_EQ(v.set(), 0);
  Rows seen;
  while (v.next() == 0) seen.push_back(shop.row());
  EXPECT_EQ(seen, (Rows{"Ana/10/A/111", "Ana/10/B/111", "Ana/11//111"}));
  EXPECT_EQ(shop.row(), "Ana/11//111");  // unchanged by the failed NEXT
  EXPECT_EQ(v.next(), vel::kRecordNotAvailable);
  EXPECT_EQ(shop.row(), "Ana/11//111");
  // Turning around from the end gives the row before the last one shown.
  ASSERT_EQ(v.previous(), 0);
  EXPECT_EQ(shop.row(), "Ana/10/B/111");
  ASSERT_EQ(v.next(), 0);
  EXPECT_EQ(shop.row(), "Ana/11//111");
  // A PUT now writes the row shown, not one the failed read passed over.
  EXPECT_EQ(v.next(), vel::kRecordNotAvailable);
  // Changed only in the buffer; the PUT below writes it.
  SET(shop.kup->ime, "Anica");
  ASSERT_EQ(v.put(), 0);
  ASSERT_EQ(shop.tel.put(), 0);  // the phone's driver also stands on the row shown
  Rows phones;
  ASSERT_EQ(shop.tel.set(), 0);
  while (shop.tel.next() == 0) phones.push_back(S(shop.tel->broj));
  // Still exactly three phones: the PUT through TELEFONI rewrote an existing phone and added none.
  EXPECT_EQ(phones, (Rows{"111", "221", "112"}));
  shop.kup->sifra = 1;
  ASSERT_EQ(shop.kup.get(shop.kup.key("PO_SIFRI")), 0);
  EXPECT_EQ(S(shop.kup->ime), "Anica");
  // Boris was among the rows the failed NEXT passed over; his unchanged name shows the view's PUT
  // did not land on him.
  shop.kup->sifra = 2;
  ASSERT_EQ(shop.kup.get(shop.kup.key("PO_SIFRI")), 0);
  EXPECT_EQ(S(shop.kup->ime), "Boris");
}

TEST_P(Expanded, PositionsIdentifyTheJoinedRowsToo) {
  // Positions are checked for the natural walk, for a reversed key order and for a sort on
  // expressions over joined tables.
  for (const char* order : {"", "-KUP:SIFRA", "UPPER(STA:ARTIKAL), TEL:BROJ"}) {
    SCOPED_TRACE(order);
    View v("V", shop.kup);
    open(v, "", "", order);
    Rows rows;
    std::vector<std::string> positions;
    ASSERT_EQ(v.set(), 0);
    while (v.next() == 0) {
      rows.push_back(shop.row());
      positions.push_back(v.position());
      // An empty position means failure, with the reason in the error text.
      ASSERT_FALSE(positions.back().empty()) << vel::error_text();
    }
    ASSERT_EQ(rows.size(), kAllRows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(rows[i]);
      ASSERT_EQ(v.reset(positions[i]), 0) << vel::error_text();
      ASSERT_EQ(v.next(), 0);  // RESET is inclusive either way
      EXPECT_EQ(shop.row(), rows[i]);
      // RESET followed by PREVIOUS also gives the row itself, not the one before it.
      ASSERT_EQ(v.reset(positions[i]), 0);
      ASSERT_EQ(v.previous(), 0);
      EXPECT_EQ(shop.row(), rows[i]);
      // REGET reads the row at once and leaves the view standing on it, with the same position.
      ASSERT_EQ(v.reget(positions[i]), 0) << vel::error_text();
      EXPECT_EQ(shop.row(), rows[i]);
      EXPECT_EQ(v.position(), positions[i]);
      const int rc = v.next();  // the walk goes on from the row read
      if (i + 1 < rows.size()) EXPECT_EQ(shop.row(), rows[i + 1]);
      else EXPECT_EQ(rc, vel::kRecordNotAvailable);
    }
  }
}

TEST_P(Expanded, BadPositionsAreRefused) {
  View v("V", shop.kup);
  open(v);
  ASSERT_EQ(v.set(), 0);
  ASSERT_EQ(v.next(), 0);
  const std::string good = v.position();
  View sorted("S", shop.kup);
  open(sorted, "", "", "TEL:BROJ");
  ASSERT_EQ(sorted.set(), 0);
  ASSERT_EQ(sorted.next(), 0);
  // A position taken from a walk in another order; the plain view must refuse it even though it is
  // well formed.
  const std::string other_walk = sorted.position();
  const std::string cases[] = {
      "", "K", good.substr(0, good.size() - 1), good + "x", other_walk,
      std::string("K\1\xff\xff\xff\x7f", 6),  // a length past the end
  };
  for (const std::string& p : cases) {
    EXPECT_EQ(v.reset(p), vel::kInvalidParameter) << p.size();
    EXPECT_EQ(v.reget(p), vel::kInvalidParameter) << p.size();
  }
  EXPECT_EQ(v.reset(good), 0);  // and a good one still works
}

TEST_P(Expanded, PutAndDeleteActOnThePrimaryRow) {
  View v("V", shop.kup);
  open(v);
  ASSERT_EQ(v.set(), 0);
  // Three reads reach row 3, Ana's order 10, line B, first phone.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(v.next(), 0);
  ASSERT_EQ(shop.row(), "Ana/10/B/111");
  SET(shop.kup->ime, "Anica");
  // PUT writes only the customer row of KUPCI.
  ASSERT_EQ(v.put(), 0);
  ASSERT_EQ(v.next(), 0);
  EXPECT_EQ(shop.row(), "Anica/10/B/112");  // read again from the table
  ASSERT_EQ(v.erase(), 0);                  // the customer goes, with all her rows
  // The walk goes on at the next customer, since Ana's remaining rows went with her.
  ASSERT_EQ(v.next(), 0);
  EXPECT_EQ(shop.row(), "Boris///221");
  EXPECT_EQ(read(v), (Rows{"Boris///221", "Ceca/12/C/"}));
  EXPECT_EQ(shop.kup.records(), 2);
  EXPECT_EQ(shop.nar.records(), 3);  // the joined tables are left alone
}

TEST_P(Expanded, RecordsCountsTheRowsAndLeavesTheViewWhereItWas) {
  struct Case {
    const char* inner;
    const char* filter;
    const char* order;
    int32_t count;
  };
  // The cases cover all outer joins (8), all inner (4), a filter (3), a sorted order (8), and a
  // filter nothing passes (0).
  const Case cases[] = {
      {"", "", "", 8},        {"NST", "", "", 4},
      {"", "TEL:BROJ = '112'", "", 3}, {"", "", "-TEL:BROJ", 8},
      {"", "KUP:SIFRA > 9", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.inner) + "|" + c.filter + "|" + c.order);
    View v("V", shop.kup);
    open(v, c.inner, c.filter, c.order);
    EXPECT_EQ(v.records(), c.count);
    // Even with a count of 0, RECORDS sets no error; only a closed view sets one below.
    EXPECT_EQ(vel::error_code(), 0) << vel::error_text();
    const Rows all = read(v);
    // With fewer than two rows there is no second row to prove the position was kept.
    if (all.size() < 2) continue;
    ASSERT_EQ(v.set(), 0);
    ASSERT_EQ(v.next(), 0);
    const std::string name = S(shop.kup->ime);
    SET(shop.kup->ime, "changed");  // not written: RECORDS must keep it
    EXPECT_EQ(v.records(), c.count);
    EXPECT_EQ(S(shop.kup->ime), "changed");
    SET(shop.kup->ime, name.c_str());
    ASSERT_EQ(v.next(), 0);
    // NEXT after RECORDS gives the second row, so the view still stands on the first row, where it
    // was before the count.
    EXPECT_EQ(shop.row(), all[1]);
  }
  View closed("V", shop.kup);
  EXPECT_EQ(closed.records(), 0);
  // The 0 of a view that is not open is told apart from an empty view by kFileNotOpen.
  EXPECT_EQ(vel::error_code(), vel::kFileNotOpen);
}

// Runs every test once per driver pair from engines(), named main_other.
INSTANTIATE_TEST_SUITE_P(Engines, Expanded, viewtables::engines(), viewtables::name_of);

}  // namespace
