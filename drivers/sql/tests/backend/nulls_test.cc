// NULL key values, the NULL operations, and values with quotes and Serbian letters.
#include <algorithm>
#include <cstring>

#include "drivers/sql/tests/backend/walk_fixture.h"
#include "runtime/core/stack.h"
#include "runtime/core/text.h"

namespace vel::sqltest {
namespace {

#pragma pack(push, 1)
// The packed layout gives fields A, B and C, numbered 1 to 3 for set_null and is_null, at offsets
// 0, 4 and 8.
struct PairRec {
  int32_t a;
  int32_t b;
  int32_t c;
};
#pragma pack(pop)

// Each test gets a fresh table with a nullable B, and the file is opened in SetUp. Under key 1
// (AB), with NULL first, the rows order by C as 7 (3,NULL), 1 (4,1), 2 (5,NULL), 3 (5,1), 4 (5,2),
// 5 (6,NULL), 6 (6,3).
class NullKeyTest : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = unavailable(); !why.empty()) GTEST_SKIP() << why;
    table = unique_table("pairs");
    raw.drop(table);
    raw.exec("CREATE TABLE " + table + " (a INTEGER NOT NULL, b INTEGER, c INTEGER NOT NULL PRIMARY KEY)");
    raw.exec("INSERT INTO " + table +
             " VALUES (4,1,1),(5,NULL,2),(5,1,3),(5,2,4),(6,NULL,5),(6,3,6),(3,NULL,7)");
    decl = std::make_unique<vel::files::TableDecl>(
        vel::files::TableBuilder("PAIRS", "PR", sizeof(PairRec))
            .name(table).driver("MSSQL").owner(mss_owner())
            .field("A", Type::Long, VEL_MEMBER(PairRec, a))
            .field("B", Type::Long, VEL_MEMBER(PairRec, b))
            .field("C", Type::Long, VEL_MEMBER(PairRec, c))
            .key("AB", {"A", "B"}).dup()
            .key("PK", {"C"}).primary()
            .build());
    t = std::make_unique<vel::files::Table<PairRec>>(*decl);
    trace = start_trace(*t, table);
    ASSERT_EQ(t->open(0x42), 0) << Vel$FILEERRORMSG();
  }
  void TearDown() override {
    if (t) t->close();
    t.reset();
    if (unavailable().empty()) raw.drop(table);
  }
  // The loop reads in one direction until NEXT or PREVIOUS returns nonzero. It collects C, the
  // primary key, of each row it reads.
  std::vector<int> walk(bool forward) {
    std::vector<int> out;
    while ((forward ? t->next() : t->previous()) == 0) out.push_back((*t)->c);
    return out;
  }

  RawDb raw;
  std::string table, trace;
  std::unique_ptr<vel::files::TableDecl> decl;
  std::unique_ptr<vel::files::Table<PairRec>> t;
};

TEST_F(NullKeyTest, WalkFromFiveNull) {
  (*t)->a = 5;
  ASSERT_EQ(t->set_null(2), 0);
  EXPECT_TRUE(t->is_null(2));
  // This positions key AB at (5, NULL). Reading forward starts with the (5, NULL) row itself.
  ASSERT_EQ(t->set_key_value(1), 0);
  // NULL sorts before every value, on every back end.
  EXPECT_EQ(walk(true), (std::vector<int>{2, 3, 4, 5, 6}));
  const std::string sql = statements(trace).back();
  // With B NULL, the condition on B becomes the always-true (1 = 1), so every B is allowed once A
  // is 5.
  EXPECT_NE(sql.find(" (" + sql_case("A") + " >= ? AND (" + sql_case("A") + " > ? OR (1 = 1 )))"),
            std::string::npos)
      << sql;
  // Backwards from (5, NULL): only what lies before it.
  (*t)->a = 5;
  t->set_null(2);
  t->set_key_value(1);
  // Reading backward also starts at (5, NULL), then goes to (4,1) and to (3,NULL).
  EXPECT_EQ(walk(false), (std::vector<int>{2, 1, 7}));
}

TEST_F(NullKeyTest, DirectionChangesOverNulls) {
  t->set_key(1);
  EXPECT_EQ(walk(true), (std::vector<int>{7, 1, 2, 3, 4, 5, 6}));
  t->set_key(1);
  // Three NEXT calls read C 7, 1 and 2. Turning back then gives row 1, and forward again gives
  // rows 2 and 3, so no row is skipped or repeated at the NULL.
  for (int i = 0; i < 3; ++i) t->next();  // (4,1), then (5,NULL)
  ASSERT_EQ((*t)->c, 2);
  EXPECT_TRUE(t->is_null(2));
  ASSERT_EQ(t->previous(), 0);
  EXPECT_EQ((*t)->c, 1);
  ASSERT_EQ(t->next(), 0);
  EXPECT_EQ((*t)->c, 2);
  ASSERT_EQ(t->next(), 0);
  EXPECT_EQ((*t)->c, 3);
  EXPECT_FALSE(t->is_null(2));
}

TEST_F(NullKeyTest, NullIndicatorOperations) {
  (*t)->c = 2;
  // Key 2 finds C = 2, which is the row (5, NULL).
  ASSERT_EQ(t->get(2), 0);
  EXPECT_TRUE(t->is_null(2));
  EXPECT_FALSE(t->is_null(1));
  ASSERT_EQ(t->set_non_null(2), 0);
  EXPECT_FALSE(t->is_null(2));
  (*t)->b = 9;
  // Field number 0 stands for every field. Setting all of them NULL also clears B's value to 0.
  ASSERT_EQ(t->set_null(0), 0);  // every field
  EXPECT_TRUE(t->is_null(1) && t->is_null(2) && t->is_null(3));
  EXPECT_EQ((*t)->b, 0);
  // The block of indicators: eight bytes per field; a short one is refused.
  Drv_ARG arg{};
  // kGetNulls pushes the indicator block as a string, 8 bytes for each of the 3 fields, so 24
  // bytes in all.
  ASSERT_EQ(vel::files::TableInstance::of(t->fcb())->driver()->entry(vel::drv::kGetNulls, t->fcb(), &arg), 0);
  const std::string block = pop_string();
  EXPECT_EQ(block.size(), 24u);
  push_string(block.substr(0, 23));
  // A 23-byte block is refused with 75, and the indicators stay as they were, so B is still NULL.
  EXPECT_EQ(vel::files::TableInstance::of(t->fcb())->driver()->entry(vel::drv::kSetNulls, t->fcb(), &arg), 75);
  EXPECT_TRUE(t->is_null(1));
}

// Text keys: Serbian letters reach the server as proper Unicode, quotes never break a
// statement, bound or written as literals.
class TextKeyTest : public WalkTest {};

TEST_F(TextKeyTest, QuotesBoundAndLiteral) {
  // The first pass sends the key value as a bound parameter. The second, with
  // /BINDCONSTANTS=FALSE, writes it into the statement as a literal, where the quote must appear
  // doubled.
  for (const char* ds : {"", "/BINDCONSTANTS=FALSE"}) {
    ASSERT_EQ(open(ds), 0) << Vel$FILEERRORMSG();
    set_string_field((*t)->name, sizeof (*t)->name, "O'Brien");
    ASSERT_EQ(t->set_key_value(2), 0);
    ASSERT_EQ(t->next(), 0) << ds << " " << Vel$FILEERRORMSG();
    EXPECT_EQ(utf8_name(t->rec()), "O'Brien");
    if (*ds) EXPECT_NE(statements(trace_path).back().find("'O''Brien'"), std::string::npos);
    t->close();
  }
}

TEST_F(TextKeyTest, SerbianLettersBothWays) {
  ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  // Record buffers hold Windows-1250, so the UTF-8 name is converted before it goes into the key
  // field.
  set_string_field((*t)->name, sizeof (*t)->name, utf8_to_cp1250("Đorđe"));
  ASSERT_EQ(t->set_key_value(2), 0);
  ASSERT_EQ(t->next(), 0) << Vel$FILEERRORMSG();
  // In Windows-1250 each of the five letters takes one byte, so the first 5 bytes of the field
  // hold the whole name.
  EXPECT_EQ(std::string((*t)->name, 5), utf8_to_cp1250("Đorđe"));
  // Text sent in a statement is stored as Unicode.
  // Program texts are Windows-1250, like the record buffers.
  EXPECT_EQ(t->send(utf8_to_cp1250("UPDATE " + table_name + " SET name = 'Čiča Žiža' WHERE id = 3")), "0");
  EXPECT_EQ(raw.value("SELECT name FROM " + table_name + " WHERE id = 3"), "Čiča Žiža");
  (*t)->id = 3;
  ASSERT_EQ(t->get(1), 0);
  EXPECT_EQ(utf8_name(t->rec()), "Čiča Žiža");
}

}  // namespace
}  // namespace vel::sqltest
