// Saved states of views: kept by the generic engine itself, or replayed by the
// runtime when the view entry does not keep them (MEMTEST's view entry refuses 98).
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/core/error.h"
#include "runtime/core/stack.h"
#include "runtime/files/view.h"
#include "runtime/files/view_statements.h"
#include "view_tables.h"

namespace {

using vel::files::View;
using viewtables::Rows;

using viewtables::Drivers;

class ViewStates : public testing::TestWithParam<Drivers> {
 protected:
  void SetUp() override {
    testtables::register_test_drivers();
    if (!viewtables::available(GetParam())) GTEST_SKIP() << GetParam().main << " is not built";
    vel::reset_stack();
    ASSERT_EQ(shop.make(), 0) << vel::error_text();
  }
  void TearDown() override {
    shop.drop();
    EXPECT_EQ(vel::stack_depth(), 0u);
  }
  // Every join is outer, so each order below yields all eight rows.
  void open(View& v, const char* order = "", const char* filter = "") {
    shop.join_all(v);
    v.order(order).filter(filter);
    ASSERT_EQ(v.open(), 0) << vel::error_text();
  }
  // Unlike the other view tests, this read does not check how the walk ended.
  Rows read(View& v, bool forward) {
    Rows out;
    EXPECT_EQ(v.set(), 0);
    while ((forward ? v.next() : v.previous()) == 0) out.push_back(shop.row());
    return out;
  }
  // Elsewhere meanwhile: another walk, other buffers.
  void wander(View& v) {
    // Return codes are ignored; it only has to move the walk and dirty the customer buffer, so a
    // restore must bring back both the row and the buffers.
    v.set();
    v.previous();
    v.previous();
    SET(shop.kup->ime, "wander");
  }

  // The "vstate" prefix keeps these table names apart from those of the other view tests.
  viewtables::Shop shop{GetParam().main, GetParam().other,
                        viewtables::prefix_for(GetParam(), "vstate")};
};

TEST_P(ViewStates, RestoreComesBackToTheRowInEveryOrderAndDirection) {
  for (const char* order : {"", "-KUP:SIFRA", "TEL:BROJ, STA:ARTIKAL"}) {
    for (bool forward : {true, false}) {
      View v("V", shop.kup);
      open(v, order);
      const Rows rows = read(v, forward);
      ASSERT_EQ(rows.size(), 8u);
      // States are taken on the first, a middle and the last row, so k + 1 reads reach rows[k].
      for (size_t k : {size_t{0}, size_t{3}, size_t{7}}) {
        SCOPED_TRACE(std::string(order) + (forward ? " forward " : " backward ") + rows[k]);
        ASSERT_EQ(v.set(), 0);
        for (size_t i = 0; i <= k; ++i) ASSERT_EQ(forward ? v.next() : v.previous(), 0);
        const intptr_t saved = v.save_state();
        // save_state returns a nonzero handle, or 0 on failure with the reason in the error text.
        ASSERT_NE(saved, 0) << vel::error_text();
        wander(v);
        ASSERT_EQ(v.restore_state(saved), 0) << vel::error_text();
        EXPECT_EQ(shop.row(), rows[k]);
        // After a restore the walk continues from the saved row in the saved direction.
        const int rc = forward ? v.next() : v.previous();
        if (k + 1 < rows.size()) EXPECT_EQ(shop.row(), rows[k + 1]);
        else EXPECT_EQ(rc, vel::kRecordNotAvailable);
        ASSERT_EQ(v.restore_state(saved), 0);  // a state serves again
        // Turning around from the first row has no row before it.
        ASSERT_EQ(forward ? v.previous() : v.next(), k == 0 ? vel::kRecordNotAvailable : 0);
        if (k) {
          EXPECT_EQ(shop.row(), rows[k - 1]);
        }
        // Each state is freed once, after its last use.
        EXPECT_EQ(v.free_state(saved), 0);
      }
    }
  }
}

TEST_P(ViewStates, StatesTakenBeforeAnyReadAndAfterReset) {
  View v("V", shop.kup);
  open(v);
  ASSERT_EQ(v.set(), 0);
  // Taken after SET and before any read; restoring it makes NEXT start again at the first row.
  const intptr_t at_start = v.save_state();
  for (int i = 0; i < 4; ++i) ASSERT_EQ(v.next(), 0);
  const std::string fourth = v.position();
  // Stands on row 4, Ana/10/B/112, by its position.
  ASSERT_EQ(v.reset(fourth), 0);
  const intptr_t after_reset = v.save_state();
  wander(v);
  ASSERT_EQ(v.restore_state(at_start), 0);
  ASSERT_EQ(v.next(), 0);
  EXPECT_EQ(shop.row(), "Ana/10/A/111");
  ASSERT_EQ(v.restore_state(after_reset), 0);
  ASSERT_EQ(v.previous(), 0);  // RESET is inclusive either way
  EXPECT_EQ(shop.row(), "Ana/10/B/112");
}

TEST_P(ViewStates, BuffersNotWrittenComeBack) {
  View v("V", shop.kup);
  open(v);
  ASSERT_EQ(v.set(), 0);
  ASSERT_EQ(v.next(), 0);
  // Both buffers are changed but never written.
  SET(shop.kup->ime, "edited");
  SET(shop.tel->broj, "999");
  const intptr_t saved = v.save_state();
  wander(v);
  ASSERT_EQ(v.restore_state(saved), 0);
  // The saved state holds the unwritten buffers too, not only the row, so the edits come back over
  // what wander left.
  EXPECT_EQ(shop.row(), "edited/10/A/999");
}

TEST_P(ViewStates, AGoneRowIs35AndTheViewStandsOnTheRowReached) {
  struct Case {
    const char* what;
    std::function<void()> remove;
    const char* reached;  // the row then in the buffers
    const char* next;     // NEXT after that
  };
  // Each case removes part of the saved row Ana/10/B/112: either the phone 112 or the whole
  // customer Ana.
  const Case cases[] = {
      {"its phone", [&] {
         shop.tel->kupac = 1;
         // With key value 1, the first NEXT reads Ana's phone 111 and the second her phone 112.
         shop.tel.set_key_value(1);
         shop.tel.next();
         shop.tel.next();  // 112
         shop.tel.erase();
       }, "Ana/10/B/111", "Ana/11//111"},  // the first phone of the same parents
      {"its customer", [&] {
         shop.kup->sifra = 1;
         shop.kup.get(1);
         shop.kup.erase();
       }, "Boris///221", "Ceca/12/C/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case deletes rows, so the tables are made again from scratch first.
    shop.drop();
    ASSERT_EQ(shop.make(), 0);
    View v("V", shop.kup);
    open(v);
    ASSERT_EQ(v.set(), 0);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(v.next(), 0);
    ASSERT_EQ(shop.row(), "Ana/10/B/112");
    const intptr_t saved = v.save_state();
    c.remove();
    wander(v);
    // A restore onto a row that is gone fails with kRecordNotFound but still moves the view to the
    // next row reached, which NEXT continues from.
    EXPECT_EQ(v.restore_state(saved), vel::kRecordNotFound);
    EXPECT_NE(std::string(Vel$ERROR()).find("no longer there"), std::string::npos) << Vel$ERROR();
    EXPECT_EQ(shop.row(), c.reached);
    ASSERT_EQ(v.next(), 0);
    EXPECT_EQ(shop.row(), c.next);
  }
}

TEST_P(ViewStates, ANewOrderMakesOldStates35AndHandlesBelongToTheirView) {
  View v("V", shop.kup);
  open(v);
  ASSERT_EQ(v.set(), 0);
  ASSERT_EQ(v.next(), 0);
  const intptr_t saved = v.save_state();
  // Changing the order changes the walk, so states taken before it no longer apply.
  ASSERT_EQ(v.set_order("TEL:BROJ"), 0);
  EXPECT_EQ(v.restore_state(saved), vel::kRecordNotFound);
  EXPECT_NE(std::string(Vel$ERROR()).find("changed"), std::string::npos) << Vel$ERROR();

  View other("W", shop.kup);
  open(other);
  // A handle works only on the view that gave it; another view refuses both restore and free.
  EXPECT_EQ(other.restore_state(saved), vel::kInvalidRecordDeclaration);
  EXPECT_EQ(other.free_state(saved), vel::kInvalidRecordDeclaration);
  EXPECT_EQ(v.free_state(saved), 0);
  // Once freed, a handle is invalid for restore and for a second free.
  EXPECT_EQ(v.restore_state(saved), vel::kInvalidParameter);
  EXPECT_EQ(v.free_state(saved), vel::kInvalidParameter);
  const intptr_t last = v.save_state();
  ASSERT_EQ(v.close(), 0);  // states end with CLOSE
  // CLOSE drops every state; on a closed view a restore fails with kFileNotOpen and save_state
  // returns 0.
  EXPECT_EQ(v.restore_state(last), vel::kFileNotOpen);
  EXPECT_EQ(v.save_state(), 0);
  EXPECT_EQ(vel::error_code(), vel::kFileNotOpen);
  ASSERT_EQ(v.open(), 0);
  // States do not survive a CLOSE and OPEN; the old handle is now unknown.
  EXPECT_EQ(v.restore_state(last), vel::kInvalidParameter);
}

TEST_P(ViewStates, TheStatementsOverTheControlBlock) {
  View v("V", shop.kup);
  shop.join_all(v);
  Vel_VCBBLK* b = v.vcb();
  // These statements take the view's control block, not the View object; a filter set through one
  // before OPEN is used by OPEN.
  ASSERT_EQ(Vel$VIEW_SETFILTER(b, "TEL:BROJ <> '111'"), 0);
  ASSERT_EQ(Vel$VIEW_OPEN(b), 0) << vel::error_text();
  // Of the eight rows, three have phone 111, so five remain.
  EXPECT_EQ(Vel$VIEW_RECORDS(b), 5);
  ASSERT_EQ(Vel$VIEW_SET(b), 0);
  // SKIP 1 passes Ana/10/A/112, so NEXT gives the second passing row.
  ASSERT_EQ(Vel$VIEW_SKIP(b, 1), 0);
  ASSERT_EQ(Vel$VIEW_NEXT(b), 0);
  EXPECT_EQ(shop.row(), "Ana/10/B/112");
  ASSERT_EQ(Vel$VIEW_POSITION(b), 0);
  // POSITION leaves its result on the runtime stack; taking it off keeps the stack balanced for
  // TearDown.
  const std::string p = vel::pop_string();
  const intptr_t saved = Vel$VIEW_GETSTATE(b);
  ASSERT_EQ(Vel$VIEW_PREV(b), 0);
  EXPECT_EQ(shop.row(), "Ana/10/A/112");
  ASSERT_EQ(Vel$VIEW_RESTORESTATE(b, saved), 0);
  EXPECT_EQ(shop.row(), "Ana/10/B/112");
  ASSERT_EQ(Vel$VIEW_FREESTATE(b, saved), 0);
  ASSERT_EQ(Vel$VIEW_RESET(b, p.data(), static_cast<uint32_t>(p.size())), 0);
  ASSERT_EQ(Vel$VIEW_NEXT(b), 0);
  EXPECT_EQ(shop.row(), "Ana/10/B/112");
  ASSERT_EQ(Vel$VIEW_REGET(b, p.data(), static_cast<uint32_t>(p.size())), 0);
  // NEXT right after the new order gives Ceca, the first customer in descending order.
  ASSERT_EQ(Vel$VIEW_SETORDER(b, "-KUP:SIFRA"), 0);
  ASSERT_EQ(Vel$VIEW_NEXT(b), 0);
  EXPECT_EQ(shop.row(), "Ceca/12/C/");
  // Deletes Ceca, the row shown, leaving two customers.
  ASSERT_EQ(Vel$VIEW_DELETE(b), 0);
  EXPECT_EQ(shop.kup.records(), 2);
  ASSERT_EQ(Vel$VIEW_NEXT(b), 0);
  SET(shop.kup->ime, "Bora");
  ASSERT_EQ(Vel$VIEW_PUT(b), 0);
  ASSERT_EQ(Vel$VIEW_CLOSE(b), 0);
  EXPECT_FALSE(v.is_open());

  // A zeroed block that no view owns; every statement must refuse it, and a null block too.
  Vel_VCBBLK stray{};  // not a view's block
  struct Case {
    const char* what;
    std::function<int()> run;
  };
  const Case refused[] = {
      {"OPEN", [&] { return Vel$VIEW_OPEN(&stray); }},
      {"NEXT", [&] { return Vel$VIEW_NEXT(nullptr); }},
      {"RESET", [&] { return Vel$VIEW_RESET(&stray, "x", 1); }},
      {"RESTORESTATE", [&] { return Vel$VIEW_RESTORESTATE(&stray, 1); }},
  };
  for (const Case& c : refused) EXPECT_EQ(c.run(), vel::kInvalidParameter) << c.what;
  // POSITION on a bad block still pushes a value, a null, which has to be popped to keep the stack
  // balanced.
  EXPECT_EQ(Vel$VIEW_POSITION(&stray), vel::kInvalidParameter);
  EXPECT_TRUE(vel::top_is_null());
  vel::pop_string();
  // GETSTATE reports failure as handle 0 with kInvalidParameter as the error.
  EXPECT_EQ(Vel$VIEW_GETSTATE(&stray), 0);
  EXPECT_EQ(vel::error_code(), vel::kInvalidParameter);
}

INSTANTIATE_TEST_SUITE_P(Engines, ViewStates, viewtables::engines(), viewtables::name_of);

}  // namespace
