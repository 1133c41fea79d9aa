// The read path on a real back end: walks in every order, direction changes, SKIP,
// GET, counts, block fetches, optional and descending keys.
#include <algorithm>

#include "drivers/sql/tests/backend/walk_fixture.h"
#include "runtime/core/date.h"
#include "runtime/core/decimal.h"
#include "runtime/core/text.h"

namespace vel::sqltest {
namespace {

// Returns the ids from `from` to `to`, both included, in ascending order; range(1, 30) gives 30
// ids, one for each row that records() counts further down, and from > to gives an empty vector.
std::vector<int> range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

TEST_F(WalkTest, PrimaryOrderBothWays) {
  ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(t->set(), 0);
  // After SET on the primary order a forward walk returns every id once and ascending, so the
  // whole table is 1 to 30 with no gap.
  EXPECT_EQ(walk(true), range(1, 30));
  const int32_t last = (*t)->id;
  EXPECT_EQ(t->next(), 33);  // past the end: the buffer keeps the last row
  EXPECT_EQ((*t)->id, last);
  // set_key(1) resets the position, so a backward walk starts at the last row; reversed, it must
  // give the same list as the forward walk.
  ASSERT_EQ(t->set_key(1), 0);
  std::vector<int> back = walk(false);
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, range(1, 30));
  const std::vector<std::string> sql = statements(trace_path);
  const std::string cols = "SELECT " + walk_columns() + " FROM " + table_name;
  // Both walks leave their own statement in the trace: the ascending one for next() and the DESC
  // one for previous(); the texts are compared exactly, spaces included.
  EXPECT_NE(std::find(sql.begin(), sql.end(), cols + "  ORDER BY " + sql_case("ID")), sql.end());
  EXPECT_NE(std::find(sql.begin(), sql.end(), cols + "  ORDER BY " + sql_case("ID") + " DESC "),
            sql.end());
}

TEST_F(WalkTest, NextAfterPreviousReturnsTheFollowingRow) {
  ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  t->set_key(1);
  EXPECT_EQ(walk(true, 5), range(1, 5));
  // After five forward rows the buffer holds 5, so one step back gives 4.
  ASSERT_EQ(t->previous(), 0);
  EXPECT_EQ((*t)->id, 4);
  // The step forward again returns 5, the row just left, not 6.
  ASSERT_EQ(t->next(), 0);
  EXPECT_EQ((*t)->id, 5);
  ASSERT_EQ(t->next(), 0);
  EXPECT_EQ((*t)->id, 6);
  // The direction change continues from the current row, inclusive.
  const std::vector<std::string> sql = statements(trace_path);
  // The backward statement takes the current id as a bound upper limit with <=, ordered
  // descending.
  EXPECT_NE(std::find(sql.begin(), sql.end(),
                      "SELECT " + walk_columns() + " FROM " + table_name +
                          " WHERE (" + sql_case("ID") + " <= ? ) ORDER BY " + sql_case("ID") + " DESC "),
            sql.end());
}

TEST_F(WalkTest, SkipCountsAreApplied) {
  ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  t->set_key(1);
  walk(true, 10);
  // The walk of ten left the buffer on 10; three steps back position on 7, so the next row is 8.
  ASSERT_EQ(t->skip(-3), 0);
  ASSERT_EQ(t->next(), 0);  // three steps back to 7, then the next row
  EXPECT_EQ((*t)->id, 8);
  // From 8 two steps forward land on 10, so next() gives 11.
  ASSERT_EQ(t->skip(2), 0);
  ASSERT_EQ(t->next(), 0);
  EXPECT_EQ((*t)->id, 11);
  // From 11 three steps back land on 8, so previous() gives 7.
  ASSERT_EQ(t->skip(-3), 0);
  ASSERT_EQ(t->previous(), 0);
  EXPECT_EQ((*t)->id, 7);
}

TEST_F(WalkTest, SetFromKeyValueUsesTheServersOrder) {
  ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  // The record holds names in the table's code page, so the UTF-8 start value is converted first;
  // the raw query sends the UTF-8 literal straight to the server.
  const std::string start = utf8_to_cp1250("Šabac");
  set_string_field((*t)->name, sizeof (*t)->name, start);
  // Positions on key 2 (name order) at the first name not below the buffer's value.
  ASSERT_EQ(t->set_key_value(2), 0);
  const std::vector<int> got = walk(true);
  const std::vector<int> expected =
      raw_ids("WHERE name >= '" + std::string("Šabac") + "' ORDER BY name");
  // The sizes are checked first so that the name lists below compare row for row.
  ASSERT_EQ(got.size(), expected.size());
  // Rows of equal names come in the server's own order; compare the names.
  std::vector<std::string> names;
  for (int id : got) names.push_back(walk_name(id));
  std::vector<std::string> want;
  for (int id : expected) want.push_back(walk_name(id));
  EXPECT_EQ(names, want);
  // The start name exists in the data, so it is the first row returned.
  EXPECT_EQ(walk_name(got.front()), "Šabac");
}

TEST_F(WalkTest, GetByKey) {
  ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  (*t)->id = 17;
  // GET by key 1 takes the id already in the buffer, 17, as its value.
  ASSERT_EQ(t->get(1), 0);
  EXPECT_EQ(utf8_name(t->rec()), walk_name(17));
  EXPECT_DOUBLE_EQ((*t)->amount, 25.5);
  // make_date takes month, day, year, so the 17th row's day is 1 Jan 2024 plus 17, that is 18 Jan
  // 2024.
  EXPECT_EQ((*t)->day, make_date(1, 1, 2024) + 17);
  EXPECT_EQ(std::string((*t)->code), "C03");
  // PRICE is a packed decimal of 5 bytes with 2 places, turned back into text to compare.
  EXPECT_EQ(Decimal::from_packed((*t)->price, 5, 2).to_string(2), "17.25");
  (*t)->id = 999;
  // No row has id 999, so GET returns 33 and the last statement is the keyed SELECT with one bound
  // parameter.
  EXPECT_EQ(t->get(1), 33);
  EXPECT_EQ(statements(trace_path).back(),
            "SELECT " + walk_columns() + " FROM " + table_name + " WHERE " + sql_case("ID") + " = ? ");
  // A walk after GET goes on from the row read.
  (*t)->id = 17;
  // GET 17, then set_key(1), then GET 20: the next row is 21, so the walk goes on from the last
  // row read, not from 17 or from the start of the key.
  t->get(1);
  t->set_key(1);
  (*t)->id = 20;
  t->get(1);
  ASSERT_EQ(t->next(), 0);
  EXPECT_EQ((*t)->id, 21);
}

TEST_F(WalkTest, CountsAndBytes) {
  ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  // Counts come from the server; ERRORCODE stays 0 after a successful count.
  EXPECT_EQ(t->records(), 30);
  EXPECT_EQ(Vel$ERRORCODE(), 0);
  EXPECT_EQ(t->bytes(), static_cast<int32_t>(30 * sizeof(WalkRec)));
  // Key 2 is the name key and the count uses COUNT DISTINCT on NAME, checked in the trace below;
  // key 4 counts all 30.
  EXPECT_EQ(t->records(2), 7);  // distinct names
  EXPECT_EQ(t->records(4), 30);
  // The rows are deleted through the raw connection, outside the driver, so the next count shows
  // that records() asks the server again.
  raw.exec("DELETE FROM " + table_name);
  EXPECT_EQ(t->records(), 0);
  EXPECT_EQ(Vel$ERRORCODE(), 0);
  const std::vector<std::string> sql = statements(trace_path);
  EXPECT_NE(std::find(sql.begin(), sql.end(), "SELECT COUNT(*) FROM " + table_name + " "), sql.end());
  EXPECT_NE(std::find(sql.begin(), sql.end(), "SELECT COUNT ( DISTINCT " + sql_case("NAME") + " ) FROM " + table_name),
            sql.end());
}

TEST_F(WalkTest, BlockFetchCostsOneCallPerBlock) {
  ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  // With blocks of 8 the 30 rows come as 8, 8, 8 and 6.
  ASSERT_EQ(t->buffer(8), 0);
  t->set_key(1);
  // Single-row fetches are counted before the walk; the count must not grow while blocks are in
  // use.
  const int single_before = trace_count(trace_path, "Fetching Row from");
  EXPECT_EQ(walk(true), range(1, 30));
  EXPECT_EQ(trace_count(trace_path, "Fetching Next Set of Rows from"), 5);  // 4 blocks, then the end
  EXPECT_EQ(trace_count(trace_path, "Fetching Row from"), single_before);
  // Direction changes work the same with blocks.
  t->set_key(1);
  walk(true, 12);
  // After twelve rows forward, one step back gives 11 and one forward gives 12 again, as in the
  // unbuffered walk.
  ASSERT_EQ(t->previous(), 0);
  EXPECT_EQ((*t)->id, 11);
  ASSERT_EQ(t->next(), 0);
  EXPECT_EQ((*t)->id, 12);
}

// PostgreSQL sorts NULLs last in ascending order; the nullable key columns (CODE, DAY)
// carry NULLS FIRST / NULLS LAST there so that NULLs come first as everywhere else.
TEST_F(WalkTest, OptionalKeyLeavesOutEmptyValues) {
  ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  // Key 3 is the optional CODE key: every fifth id (5, 10, ... 30, six rows) has an empty code and
  // is left out, leaving 24.
  t->set_key(3);
  const std::vector<int> got = walk(true);
  EXPECT_EQ(got.size(), 24u);
  for (int id : got) EXPECT_NE(id % 5, 0) << id;
  const std::string sql = statements(trace_path).back();
  // The WHERE condition on CODE is what leaves the empty values out.
  EXPECT_EQ(sql, "SELECT " + walk_columns() + " FROM " + table_name +
                     " WHERE (" + sql_case("CODE") + " <> '') ORDER BY " + sql_case("CODE") +
                     (is_pg() ? " NULLS FIRST" : ""));
}

TEST_F(WalkTest, DescendingKeyBothWays) {
  ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  // Key 4 is descending, so a forward walk gives 30 down to 1 and a backward walk 1 up to 30; the
  // last statement checked is the backward walk's.
  t->set_key(4);
  std::vector<int> expected = range(1, 30);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(walk(true), expected);
  t->set_key(4);
  EXPECT_EQ(walk(false), range(1, 30));
  EXPECT_EQ(statements(trace_path).back(),
            "SELECT " + walk_columns() + " FROM " + table_name + "  ORDER BY " + (is_pg() ? "day NULLS FIRST,id" : "DAY,ID") + " DESC ");
}

TEST_F(WalkTest, GetByPointerIsNotAvailable) {
  ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  (*t)->id = 5;
  // GET by pointer returns 35 and clears the buffer, so the id set to 5 reads 0 afterwards;
  // pointer 7 and SET by file value return 80.
  EXPECT_EQ(t->get_pointer(0), 35);
  EXPECT_EQ((*t)->id, 0);
  EXPECT_EQ(t->get_pointer(7), 80);
  EXPECT_EQ(t->set_file_value(1), 80);
}

TEST_F(WalkTest, PreviousWithoutOrderOrResultIsNotAvailable) {
  ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(t->next(), 33);  // no SET yet
}

}  // namespace
}  // namespace vel::sqltest

namespace vel::sqltest {
namespace {

TEST_F(WalkTest, HoldReadsRowByRowWithALockingCursor) {
  ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  // BUFFER asks for blocks of 10, but under HOLD rows still come one at a time, so no block fetch
  // appears in the trace.
  t->buffer(10);
  ASSERT_EQ(t->hold(), 0);
  t->set_key(1);
  std::vector<int> ids = walk(true);
  EXPECT_EQ(ids.size(), 30u);
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_TRUE(trace_has(trace_path, "Setting Cursor Type to Dynamic"));
  EXPECT_TRUE(trace_has(trace_path, "Setting Concurrency to Lock"));
  EXPECT_EQ(trace_count(trace_path, "Fetching Next Set of Rows"), 0);  // one row at a time
  // After RELEASE: a forward-only cursor again, and BUFFER's blocks.
  ASSERT_EQ(t->release(), 0);
  t->set_key(1);
  ASSERT_EQ(t->next(), 0);
  EXPECT_EQ((*t)->id, 1);
  EXPECT_EQ(trace_count(trace_path, "Fetching Next Set of Rows"), 1);
  // Only the PostgreSQL build writes this line to the trace.
  if (is_pg()) EXPECT_TRUE(trace_has(trace_path, "Setting Cursor Type to Forward Only"));
}

}  // namespace
}  // namespace vel::sqltest
