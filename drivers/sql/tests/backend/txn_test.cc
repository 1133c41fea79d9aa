// LOGOUT, COMMIT and ROLLBACK through the runtime's transaction statements.
#include "drivers/sql/tests/backend/walk_fixture.h"
#include "runtime/core/text.h"

namespace vel::sqltest {
namespace {

class TxnTest : public WalkTest {
 protected:
  void SetUp() override {
    WalkTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  }
  void TearDown() override {
    vel::files::rollback();  // a failed test leaves no transaction behind
    WalkTest::TearDown();
  }
  int count() { return std::stoi(raw.value("SELECT COUNT(*) FROM " + table_name)); }
  int add(int id) {
    t->clear();
    (*t)->id = id;
    set_string_field((*t)->name, sizeof (*t)->name, "Tx");
    (*t)->day = 100;
    return t->add();
  }
};

TEST_F(TxnTest, RollbackLeavesNothing) {
  ASSERT_EQ(vel::files::logout(1, {t.get()}), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(add(301), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(add(302), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(t->records(), kWalkRows + 2);  // the transaction sees its own rows
  ASSERT_EQ(vel::files::rollback(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(count(), kWalkRows);
  EXPECT_EQ(t->records(), kWalkRows);
  EXPECT_TRUE(trace_has(trace_path, "Setting Auto Commit OFF for"));
  EXPECT_TRUE(trace_has(trace_path, "Setting Transaction Isolation to Serializable on"));
  EXPECT_TRUE(trace_has(trace_path, "Rolling back Connection"));
  EXPECT_TRUE(trace_has(trace_path, "Setting Auto Commit ON for"));
  // Auto-commit again: a row added now is there for everybody at once.
  ASSERT_EQ(add(303), 0);
  EXPECT_EQ(count(), kWalkRows + 1);
}

TEST_F(TxnTest, CommitKeepsTheRows) {
  ASSERT_EQ(vel::files::logout(1, {t.get()}), 0);
  ASSERT_EQ(add(311), 0);
  ASSERT_EQ(add(312), 0);
  ASSERT_EQ(vel::files::commit(), 0) << Vel$FILEERRORMSG();
  EXPECT_TRUE(trace_has(trace_path, "Committing Connection"));
  EXPECT_EQ(count(), kWalkRows + 2);
  EXPECT_EQ(raw.value("SELECT name FROM " + table_name + " WHERE id = 312"), "Tx");
}

TEST_F(TxnTest, AFailedStatementInsideStillRollsBackCleanly) {
  ASSERT_EQ(vel::files::logout(1, {t.get()}), 0);
  ASSERT_EQ(add(321), 0);
  EXPECT_EQ(add(5), 40);  // a duplicate: PostgreSQL now refuses the rest of the transaction
  EXPECT_EQ(vel::files::rollback(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(count(), kWalkRows);
  ASSERT_EQ(add(322), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(count(), kWalkRows + 1);
}

TEST_F(TxnTest, AWalkGoesOnAfterCommit) {
  ASSERT_EQ(t->set_key(1), 0);
  ASSERT_EQ(t->next(), 0);
  ASSERT_EQ(vel::files::logout(1, {t.get()}), 0);
  ASSERT_EQ(t->next(), 0);
  (*t)->amount = 42;
  ASSERT_EQ(t->put(), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(vel::files::commit(), 0);
  std::vector<int> ids = walk(true);
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), 3);
  EXPECT_EQ(ids.back(), kWalkRows);
  EXPECT_EQ(std::stod(raw.value("SELECT amount FROM " + table_name + " WHERE id = 2")), 42);
}

// A second file on the same connection writes inside the transaction: it joins it, so
// that the runtime's ROLLBACK reaches it, and its row goes too.
TEST_F(TxnTest, AFileSharingTheConnectionJoinsTheTransaction) {
  auto other = std::make_unique<vel::files::Table<WalkRec>>(*decl);
  const std::string other_log = start_trace(*other, "other");
  ASSERT_EQ(other->open(0x42), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(vel::files::logout(1, {t.get()}), 0);
  ASSERT_EQ(add(331), 0);
  other->clear();
  (*other)->id = 332;
  (*other)->day = 100;
  ASSERT_EQ(other->add(), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(vel::files::rollback(), 0);
  EXPECT_EQ(count(), kWalkRows);
  EXPECT_TRUE(trace_has(other_log, "ROLLBACK (40)"));
  other->close();
}

}  // namespace
}  // namespace vel::sqltest
