// Array insert (property 29506): rows go to the server in one execution per full array,
// and before any operation that is not an ADD.
#include "drivers/sql/tests/backend/walk_fixture.h"
#include "runtime/core/text.h"

namespace vel::sqltest {
namespace {

class ArrayTest : public WalkTest {
 protected:
  void SetUp() override {
    WalkTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  }
  int count() { return std::stoi(raw.value("SELECT COUNT(*) FROM " + table_name)); }
  int add(int id) {
    t->clear();
    (*t)->id = id;
    set_string_field((*t)->name, sizeof (*t)->name, "Niz " + std::to_string(id % 97));
    (*t)->amount = id * 0.5;
    (*t)->day = 80000 + id % 365;
    return t->add();
  }
  int inserts() { return trace_count(trace_path, "Executing prepared"); }
};

TEST_F(ArrayTest, TenThousandRowsInFullArrays) {
  ASSERT_EQ(t->set_property(29506, "1000"), 0);
  t->set_property(29272, "0");  // the walk of 10,000 ADDs without a line each
  for (int id = 1001; id <= 11000; ++id) ASSERT_EQ(add(id), 0) << id << " " << Vel$FILEERRORMSG();
  EXPECT_EQ(count(), kWalkRows + 10000);
  EXPECT_EQ(raw.value("SELECT SUM(id) FROM " + table_name + " WHERE id > 1000"), "60005000");
  EXPECT_EQ(raw.value("SELECT name FROM " + table_name + " WHERE id = 5000"), "Niz " + std::to_string(5000 % 97));
}

TEST_F(ArrayTest, PendingRowsGoBeforeOtherOperationsAndAtClose) {
  ASSERT_EQ(t->set_property(29506, "7"), 0);
  for (int id = 101; id <= 110; ++id) ASSERT_EQ(add(id), 0);
  EXPECT_EQ(inserts(), 1);  // one full array of 7; three rows wait
  // Parameter arrays; on PostgreSQL one INSERT that lists the seven rows.
  if (is_pg()) {
    std::string rows = "(?,?,?,?,?,?)";
    for (int i = 1; i < 7; ++i) rows += ",(?,?,?,?,?,?)";
    EXPECT_TRUE(trace_has(trace_path, "VALUES " + rows + " ("));  // the elapsed time follows
  } else {
    EXPECT_TRUE(trace_has(trace_path, "Setting Parameter count to 7 for"));
  }
  EXPECT_EQ(count(), kWalkRows + 7);
  EXPECT_EQ(t->records(), kWalkRows + 10);  // RECORDS sends them first
  EXPECT_EQ(inserts(), 2);
  for (int id = 111; id <= 112; ++id) ASSERT_EQ(add(id), 0);
  EXPECT_EQ(count(), kWalkRows + 10);
  ASSERT_EQ(t->close(), 0);
  EXPECT_EQ(count(), kWalkRows + 12);
}

TEST_F(ArrayTest, AFailedArrayIsTheErrorOfTheOperationThatSentIt) {
  ASSERT_EQ(t->set_property(29506, "3"), 0);
  ASSERT_EQ(vel::files::logout(1, {t.get()}), 0);
  ASSERT_EQ(add(201), 0);
  ASSERT_EQ(add(5), 0);     // a duplicate, still waiting
  EXPECT_EQ(t->records(), 0);  // the value of a failed RECORDS
  EXPECT_EQ(Vel$ERRORCODE(), 40);
  EXPECT_EQ(vel::files::rollback(), 0);
  EXPECT_EQ(count(), kWalkRows);
}

}  // namespace
}  // namespace vel::sqltest
