// The write path through the runtime: ADD, PUT, DELETE, EMPTY, DUPLICATE and WATCH, with
// the statement texts checked in the trace, and the refusals (40, 80, 33, 35, 89).
#include <cstring>

#include "drivers/sql/tests/backend/walk_fixture.h"
#include "runtime/core/date.h"
#include "runtime/core/decimal.h"
#include "runtime/core/text.h"

namespace vel::sqltest {
namespace {

// Every test starts with the walk table open through WalkTest::open, so trace_path is set and
// statements can be checked.
class WriteTest : public WalkTest {
 protected:
  void SetUp() override {
    WalkTest::SetUp();
    // A skipped test returns before opening, so TearDown has no table to close.
    if (IsSkipped()) return;
    ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  }
  std::string col(const char* name) { return sql_case(name); }
  // Counts through the raw connection, outside the driver; `where` must start with a space, as in
  // " WHERE id = 3".
  int count(const std::string& where = "") {
    return std::stoi(raw.value("SELECT COUNT(*) FROM " + table_name + where));
  }
  // Reads row `id` by the primary key.
  int get(int id) {
    (*t)->id = id;
    return t->get(1);
  }
  // clear() runs first so that no field of a previously read row stays in the record.
  void fill(int id, const std::string& utf8_name, const char* code) {
    t->clear();
    WalkRec& r = t->rec();
    r.id = id;
    // The name goes in as the table's code page and reads back from the server as UTF-8.
    set_string_field(r.name, sizeof r.name, utf8_to_cp1250(utf8_name));
    r.amount = 2.5;
    r.day = make_date(3, 15, 2024);
    set_cstring_field(r.code, sizeof r.code, code);
    Decimal d;
    Decimal::parse("-12.34", &d);
    // -12.34 is packed into PRICE with 2 places.
    d.to_packed(r.price, sizeof r.price, 2);
  }
  int prepared_executions() { return trace_count(trace_path, "Executing prepared"); }
};

TEST_F(WriteTest, AddBuildsTheInsertOnceAndStoresTheRow) {
  fill(101, "Šćepan Đurić", "X1");
  ASSERT_EQ(t->add(), 0) << Vel$FILEERRORMSG();
  fill(102, "Ana", "");
  ASSERT_EQ(t->add(), 0) << Vel$FILEERRORMSG();
  const std::string insert = "INSERT INTO " + table_name + " (" + walk_columns() + ") VALUES (?,?,?,?,?,?)";
  // Two ADDs but one prepare: the INSERT is built on the first ADD and reused with six bound
  // values.
  EXPECT_EQ(trace_count(trace_path, "Preparing Statement"), 1);  // built once
  EXPECT_TRUE(trace_has(trace_path, "for " + insert));
  EXPECT_EQ(raw.value("SELECT name FROM " + table_name + " WHERE id = 101"), "Šćepan Đurić");
  EXPECT_EQ(raw.value("SELECT code FROM " + table_name + " WHERE id = 101"), "X1");
  // The DAY field of 15 March 2024 is stored as a date column.
  EXPECT_EQ(raw.value("SELECT day FROM " + table_name + " WHERE id = 102"), "2024-03-15");
  EXPECT_EQ(std::stod(raw.value("SELECT price FROM " + table_name + " WHERE id = 102")), -12.34);
  // What was added reads back the same.
  ASSERT_EQ(get(101), 0);
  EXPECT_EQ(utf8_name(t->rec()), "Šćepan Đurić");
  EXPECT_EQ(std::string((*t)->code), "X1");
}

TEST_F(WriteTest, PutOfAnUnchangedRecordSendsNoStatement) {
  ASSERT_EQ(t->set_key(1), 0);
  ASSERT_EQ(t->next(), 0);
  // The trace size and execution count are taken before PUT so only lines written by it are
  // checked.
  const int lines = static_cast<int>(trace_lines(trace_path).size());
  const int executions = prepared_executions();
  // The record equals the row read, so PUT executes nothing and writes no UPDATE.
  EXPECT_EQ(t->put(), 0);
  EXPECT_EQ(prepared_executions(), executions);
  for (size_t i = lines; i < trace_lines(trace_path).size(); ++i)
    EXPECT_EQ(trace_lines(trace_path)[i].find("UPDATE"), std::string::npos) << trace_lines(trace_path)[i];
}

TEST_F(WriteTest, PutChangingOnlyTheKeyUsesTheOldKeyInWhere) {
  ASSERT_EQ(get(3), 0);
  (*t)->id = 103;
  ASSERT_EQ(t->put(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(statements(trace_path).back(),
            "UPDATE " + table_name + " SET " + col("ID") + " = ? WHERE " + col("ID") + " = ? ");
  EXPECT_EQ(count(" WHERE id = 3"), 0);
  EXPECT_EQ(raw.value("SELECT name FROM " + table_name + " WHERE id = 103"), walk_name(3));
  // The record is the new read copy: a second change goes to the new key.
  (*t)->amount = 7;
  ASSERT_EQ(t->put(), 0);
  EXPECT_EQ(std::stod(raw.value("SELECT amount FROM " + table_name + " WHERE id = 103")), 7);
}

TEST_F(WriteTest, PutSettingOneColumnToNull) {
  ASSERT_EQ(get(4), 0);
  // SET NULL on field 5 makes PUT write a literal NULL for CODE alone, keyed by id 4; it is then
  // the only NULL code in the table.
  ASSERT_EQ(t->set_null(5), 0);  // CODE
  ASSERT_EQ(t->put(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(statements(trace_path).back(),
            "UPDATE " + table_name + " SET " + col("CODE") + " = NULL WHERE " + col("ID") + " = ? ");
  EXPECT_EQ(count(" WHERE id = 4 AND code IS NULL"), 1);
  EXPECT_EQ(count(" WHERE code IS NULL"), 1);
}

TEST_F(WriteTest, PutDuringAWalkKeepsTheWalk) {
  ASSERT_EQ(t->set_key(1), 0);
  std::vector<int> ids;
  // Each row is changed while the walk runs; the walk still returns all rows once and every amount
  // becomes 1000 plus the id.
  while (t->next() == 0) {
    ids.push_back((*t)->id);
    (*t)->amount = 1000 + (*t)->id;
    ASSERT_EQ(t->put(), 0) << Vel$FILEERRORMSG();
  }
  EXPECT_EQ(ids.size(), static_cast<size_t>(kWalkRows));
  EXPECT_EQ(count(" WHERE amount = 1000 + id"), kWalkRows);
}

TEST_F(WriteTest, DuplicateKeyValuesAreRefusedAndNothingIsWritten) {
  fill(7, "Ana", "Z");
  // Id 7 exists, so ADD returns 40 and neither adds a row nor changes row 7.
  EXPECT_EQ(t->add(), 40);
  EXPECT_EQ(count(), kWalkRows);
  EXPECT_EQ(raw.value("SELECT name FROM " + table_name + " WHERE id = 7"), walk_name(7));
  ASSERT_EQ(get(8), 0);
  (*t)->id = 9;
  EXPECT_EQ(t->put(), 40);
  EXPECT_EQ(count(" WHERE id = 8"), 1);
  // The file goes on working.
  fill(200, "Ana", "Z");
  // After two refusals the next ADD with a free id succeeds.
  EXPECT_EQ(t->add(), 0) << Vel$FILEERRORMSG();
}

TEST_F(WriteTest, DeleteUsesTheReadCopyAndLeavesNoCurrentRow) {
  ASSERT_EQ(get(5), 0);
  (*t)->id = 6;  // the buffer's key changed: the row read is the one deleted
  ASSERT_EQ(t->erase(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(statements(trace_path).back(), "DELETE FROM " + table_name + " WHERE " + col("ID") + " = ? ");
  EXPECT_EQ(count(" WHERE id = 5"), 0);
  EXPECT_EQ(count(" WHERE id = 6"), 1);
  // After DELETE the buffer is cleared and there is no current row, so PUT and DELETE both return
  // 33.
  EXPECT_EQ((*t)->id, 0);
  EXPECT_EQ(t->put(), 33);
  EXPECT_EQ(t->erase(), 33);
}

TEST_F(WriteTest, ARowGoneMeanwhileIsReportedNotIgnored) {
  ASSERT_EQ(get(10), 0);
  // The row is deleted outside the driver after being read, so PUT and DELETE on it return 35.
  raw.exec("DELETE FROM " + table_name + " WHERE id = 10");
  (*t)->amount = 99;
  EXPECT_EQ(t->put(), 35);
  EXPECT_EQ(t->erase(), 35);
}

TEST_F(WriteTest, EmptyDeletesEveryRow) {
  ASSERT_EQ(t->empty(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(statements(trace_path).back(), "DELETE FROM " + table_name);
  EXPECT_EQ(count(), 0);
  // records() asks the server again, so it sees the empty table.
  EXPECT_EQ(t->records(), 0);
}

TEST_F(WriteTest, WatchDetectsARowChangedByAnotherConnection) {
  // WATCH is set before the read; another connection changes the amount, so our PUT returns 89 and
  // the server keeps 55.
  ASSERT_EQ(t->watch(), 0);
  ASSERT_EQ(get(12), 0);
  raw.exec("UPDATE " + table_name + " SET amount = 55 WHERE id = 12");
  (*t)->price[4] = 0x5C;  // another change of ours
  EXPECT_EQ(t->put(), 89);
  EXPECT_EQ(std::stod(raw.value("SELECT amount FROM " + table_name + " WHERE id = 12")), 55);
  // Read again under WATCH, nobody in between: the change goes in.
  ASSERT_EQ(t->watch(), 0);
  ASSERT_EQ(get(12), 0);
  (*t)->amount = 66;
  EXPECT_EQ(t->put(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(std::stod(raw.value("SELECT amount FROM " + table_name + " WHERE id = 12")), 66);
  // Without WATCH the same change by another is not looked for.
  ASSERT_EQ(get(13), 0);
  raw.exec("UPDATE " + table_name + " SET amount = 1 WHERE id = 13");
  (*t)->amount = 77;
  // Without WATCH the other connection's change is not looked for and PUT returns 0.
  EXPECT_EQ(t->put(), 0);
}

// The same table declared without a key that identifies rows.
TEST_F(WriteTest, PutAndDeleteWithoutAnIdentifyingKeyAre80) {
  // The table is closed and declared again with only a key that allows duplicates, so no key
  // identifies a row; PUT and DELETE return 80 and no row is lost.
  t->close();
  decl = std::make_unique<vel::files::TableDecl>(
      vel::files::TableBuilder("WALK", "WLK", sizeof(WalkRec))
          .name(table_name).driver("MSSQL").owner(mss_owner())
          .field("ID", Type::Long, VEL_MEMBER(WalkRec, id))
          .field("NAME", Type::String, 20, VEL_MEMBER(WalkRec, name))
          .field("AMOUNT", Type::Real, VEL_MEMBER(WalkRec, amount))
          .field("DAY", Type::Date, VEL_MEMBER(WalkRec, day))
          .field("CODE", Type::CString, 9, VEL_MEMBER(WalkRec, code))
          .field("PRICE", Type::Decimal, 5, VEL_MEMBER(WalkRec, price)).places(2)
          .key("BY_NAME", {"NAME"}).dup()
          .build());
  t = std::make_unique<vel::files::Table<WalkRec>>(*decl);
  ASSERT_EQ(t->open(0x42), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(t->set_key(1), 0);
  ASSERT_EQ(t->next(), 0);
  (*t)->amount = 1;
  EXPECT_EQ(t->put(), 80);
  EXPECT_EQ(t->erase(), 80);
  EXPECT_EQ(count(), kWalkRows);
}

#pragma pack(push, 1)
// Byte packing leaves no padding, so the record is 4 + 9 + 4 = 17 bytes, the size given to the
// declaration.
struct DupRec {
  int32_t id;
  char code[9];  // CSTRING(9)
  int32_t num;
};
#pragma pack(pop)

// DUPLICATE over a unique optional key and over every key.
class DuplicateTest : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = unavailable(); !why.empty()) GTEST_SKIP() << why;
    table = unique_table("dup");
    // The table is dropped before it is created so that CREATE TABLE finds no table of that name.
    raw.drop(table);
    raw.exec("CREATE TABLE " + table + " (id INTEGER NOT NULL PRIMARY KEY, code VARCHAR(8), num INTEGER)");
    // Row 1 has code 'A' and num 10; rows 2 and 3 both have a blank code, with nums 20 and 30.
    raw.exec("INSERT INTO " + table + " VALUES (1,'A',10),(2,'',20),(3,'',30)");
    decl = std::make_unique<vel::files::TableDecl>(
        vel::files::TableBuilder("DUP", "DUP", sizeof(DupRec))
            .name(table).driver("MSSQL").owner(mss_owner())
            .field("ID", Type::Long, VEL_MEMBER(DupRec, id))
            .field("CODE", Type::CString, 9, VEL_MEMBER(DupRec, code))
            .field("NUM", Type::Long, VEL_MEMBER(DupRec, num))
            .key("PK", {"ID"}).primary()
            .key("BY_CODE", {"CODE"}).opt()
            .key("BY_NUM", {"NUM"}).dup()
            .build());
    t = std::make_unique<vel::files::Table<DupRec>>(*decl);
    ASSERT_EQ(t->open(0x42), 0) << Vel$FILEERRORMSG();
  }
  void TearDown() override {
    if (t) t->close();
    t.reset();
    if (unavailable().empty()) raw.drop(table);
  }
  void fill(int id, const char* code, int num) {
    t->clear();
    (*t)->id = id;
    set_cstring_field((*t)->code, sizeof (*t)->code, code);
    (*t)->num = num;
  }
  RawDb raw;
  std::string table;
  std::unique_ptr<vel::files::TableDecl> decl;
  std::unique_ptr<vel::files::Table<DupRec>> t;
};

TEST_F(DuplicateTest, OptionalKeyWithBlankValueHasNoDuplicate) {
  struct Case { int id; const char* code; int num; bool all; bool by_code; };
  const Case cases[] = {
      {9, "", 10, false, false},   // blank optional value: never a duplicate; NUM allows them
      {9, "A", 99, true, true},    // "A" is taken
      {1, "", 99, true, false},    // the primary key is taken
      {9, "B", 20, false, false},  // nothing taken
  };
  // In the first case num 10 matches row 1, but BY_NUM allows duplicates; the blank code matches
  // two rows, but an optional key leaves blanks out.
  for (const Case& c : cases) {
    fill(c.id, c.code, c.num);
    // duplicate() checks every key, duplicate(2) only BY_CODE; neither sets ERRORCODE.
    EXPECT_EQ(t->duplicate(), c.all) << c.id << " " << c.code;
    EXPECT_EQ(t->duplicate(2), c.by_code) << c.id << " " << c.code;
    EXPECT_EQ(Vel$ERRORCODE(), 0);
  }
}

TEST_F(DuplicateTest, TheRowBeingChangedKeepsItsOwnValues) {
  (*t)->id = 1;
  // Row 1 read by key: its own id and code are not counted as duplicates of itself.
  ASSERT_EQ(t->get(1), 0);
  EXPECT_FALSE(t->duplicate());
  (*t)->id = 2;  // now it would take another row's key
  // With id 2 the record would take row 2's primary key; DUPLICATE reports it and leaves the
  // record as it is.
  EXPECT_TRUE(t->duplicate());
  EXPECT_EQ((*t)->id, 2);  // the record is not touched
  EXPECT_EQ(std::string((*t)->code), "A");
}

}  // namespace
}  // namespace vel::sqltest
