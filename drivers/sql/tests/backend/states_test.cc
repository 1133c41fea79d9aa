// Saved states (98, 99, 102) kept by the driver, and the interface factory.
#include "drivers/sql/factory.h"
#include "drivers/sql/tests/backend/walk_fixture.h"

namespace vel::sqltest {
namespace {

// Opens the walk table before each test; step moves the walk n rows forwards or backwards.
class StateTest : public WalkTest {
 protected:
  // A skipped base SetUp leaves no back end, so the open is not tried.
  void SetUp() override {
    WalkTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  }
  // Stops at the first non-zero code from NEXT or PREVIOUS and returns it. With n of 0 it returns
  // 0 without moving.
  int step(int n, bool forward = true) {
    for (int i = 0; i < n; ++i)
      if (int rc = forward ? t->next() : t->previous(); rc != 0) return rc;
    return 0;
  }
};

// Restoring puts the walk back on the saved row, so NEXT goes on from row 3 to 4 and 5, and
// PREVIOUS goes on from row 2.
TEST_F(StateTest, RestoreReplaysTheWalkBothWays) {
  ASSERT_EQ(t->set_key(1), 0);
  ASSERT_EQ(step(3), 0);
  // A handle of 0 would mean no state was saved.
  const intptr_t at3 = t->save_state();
  ASSERT_NE(at3, 0);
  ASSERT_EQ(step(2), 0);
  ASSERT_EQ(t->restore_state(at3), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ((*t)->id, 3);
  EXPECT_EQ(walk(true, 2), (std::vector<int>{4, 5}));
  // Backwards: the walk goes on backwards from the saved row.
  ASSERT_EQ(t->set_key(4), 0);  // BY_DAY: -DAY, ID
  ASSERT_EQ(step(2, false), 0);
  EXPECT_EQ((*t)->id, 2);
  const intptr_t back = t->save_state();
  ASSERT_EQ(step(5, false), 0);
  ASSERT_EQ(t->restore_state(back), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(walk(false, 2), (std::vector<int>{3, 4}));
  // Saved before any read: the SET again.
  ASSERT_EQ(t->set_key(1), 0);
  // Saved straight after SET_KEY, the state replays the SET, so the first NEXT after restoring
  // gives row 1 again.
  const intptr_t fresh = t->save_state();
  ASSERT_EQ(step(4), 0);
  ASSERT_EQ(t->restore_state(fresh), 0);
  EXPECT_EQ(walk(true, 1), (std::vector<int>{1}));
  // Once freed, the handle is refused with 78.
  EXPECT_EQ(t->free_state(at3), 0);
  EXPECT_EQ(t->restore_state(at3), 78);
}

// Row 4 is deleted while saved; restoring returns 35 yet leaves the walk on the next row, 5.
TEST_F(StateTest, ASavedRowDeletedMeanwhileIs35) {
  ASSERT_EQ(t->set_key(1), 0);
  ASSERT_EQ(step(4), 0);
  const intptr_t at4 = t->save_state();
  ASSERT_EQ(t->set_key(2), 0);  // no walk open: SQLite lets another connection write
  raw.exec("DELETE FROM " + table_name + " WHERE id = 4");
  EXPECT_EQ(t->restore_state(at4), 35);
  EXPECT_EQ((*t)->id, 5);  // the walk stands on the row it reached
  EXPECT_EQ(walk(true, 1), (std::vector<int>{6}));
}

// After a restore, PUT updates only the changed AMOUNT column, located by ID.
TEST_F(StateTest, PutAfterRestoreWritesOnlyWhatChanged) {
  ASSERT_EQ(t->set_key(1), 0);
  ASSERT_EQ(step(2), 0);
  const intptr_t at2 = t->save_state();
  ASSERT_EQ(step(1), 0);
  ASSERT_EQ(t->restore_state(at2), 0);
  (*t)->amount = 123;
  ASSERT_EQ(t->put(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(statements(trace_path).back(), "UPDATE " + table_name + " SET " + sql_case("AMOUNT") +
                                               " = ? WHERE " + sql_case("ID") + " = ? ");
  EXPECT_EQ(std::stod(raw.value("SELECT amount FROM " + table_name + " WHERE id = 2")), 123);
}

// A state handle saved by one file through entry 98 is refused with 47 by another file's entry 99
// but accepted by its own.
TEST_F(StateTest, HandlesOfAnotherFileAre47) {
  auto other = std::make_unique<vel::files::Table<WalkRec>>(*decl);
  ASSERT_EQ(other->open(0x42), 0);
  ASSERT_EQ(other->set_key(1), 0);
  ASSERT_EQ(other->next(), 0);
  // Entry 98 returns the handle in save.value, which restore then carries.
  Drv_ARG save{};
  ASSERT_EQ(other->instance().driver()->entry(98, other->fcb(), &save), 0);
  Drv_ARG restore{};
  restore.value = save.value;
  EXPECT_EQ(t->instance().driver()->entry(99, t->fcb(), &restore), 47);
  EXPECT_EQ(other->instance().driver()->entry(99, other->fcb(), &restore), 0);
  other->close();
}

// The object starts with a usage of 1, and Link raises it to 2; the two Release calls balance
// both. Import and dictionary queries return 80 with a message.
TEST_F(StateTest, InterfaceFactoryGivesAnObjectThatSupportsNothing) {
  const DrvReg* reg = t->instance().driver()->reg;
  ASSERT_NE(reg->factory, nullptr);
  auto* object = static_cast<vel::sql::DictionaryInterface*>(reg->factory(64));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetUsage(), 1);
  object->Link();
  EXPECT_EQ(object->GetUsage(), 2);
  std::string message;
  EXPECT_EQ(object->ImportFile("NOTP", &message), 80);
  EXPECT_EQ(message, "MSSQL does not support file import");
  EXPECT_EQ(object->QueryDataDictionaries("srv", &message), 80);
  object->Release();
  object->Release();
}

}  // namespace
}  // namespace vel::sqltest
