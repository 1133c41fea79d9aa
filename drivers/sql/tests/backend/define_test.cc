// CREATE, BUILD and REMOVE, and session ("#") tables, through the runtime.
#include <unistd.h>

#include "drivers/sql/tests/backend/walk_fixture.h"
#include "runtime/core/date.h"
#include "runtime/core/decimal.h"
#include "runtime/core/text.h"

namespace vel::sqltest {
namespace {

#pragma pack(push, 1)
// The packed layout has no padding, so each member sits where def_decl places its field.
// sizeof(DefRec) is the record size given to the builder.
struct DefRec {
  int32_t id;
  char name[20];     // STRING(20)
  char code[9];      // CSTRING(9)
  uint8_t price[5];  // DECIMAL(9,2)
  int32_t day;       // DATE
  double amount;     // REAL
  int16_t qty;       // SHORT
};
#pragma pack(pop)

// The declaration is made for the MSSQL driver with the create flag. Its keys are numbered in
// order: 1 PK (primary), 2 BY_NAME (NAME, then DAY descending, duplicates), 3 BY_CODE (optional,
// unique), 4 DYN (a duplicate index on ID). build(2), build_index(4) and set_key(4) use these
// numbers.
vel::files::TableDecl def_decl(const std::string& table, const std::string& owner) {
  return vel::files::TableBuilder("DEF", "DEF", sizeof(DefRec))
      .name(table).driver("MSSQL").owner(owner).create()
      .field("ID", Type::Long, VEL_MEMBER(DefRec, id))
      .field("NAME", Type::String, 20, VEL_MEMBER(DefRec, name))
      .field("CODE", Type::CString, 9, VEL_MEMBER(DefRec, code))
      .field("PRICE", Type::Decimal, 5, VEL_MEMBER(DefRec, price)).places(2)
      .field("DAY", Type::Date, VEL_MEMBER(DefRec, day))
      .field("AMOUNT", Type::Real, VEL_MEMBER(DefRec, amount))
      .field("QTY", Type::Short, VEL_MEMBER(DefRec, qty))
      .key("PK", {"ID"}).primary()
      .key("BY_NAME", {"NAME", "-DAY"}).dup()
      .key("BY_CODE", {"CODE"}).opt()
      .key("DYN", {"ID"}).dup().index()
      .build();
}

class DefineTest : public testing::Test {
 protected:
  void SetUp() override {
    // The fixture drops any leftover table of the same name before it declares the table, and it
    // starts the trace before anything opens.
    if (std::string why = unavailable(); !why.empty()) GTEST_SKIP() << why;
    table = unique_table("def");
    raw.drop(table);
    decl = std::make_unique<vel::files::TableDecl>(def_decl(table, mss_owner()));
    t = std::make_unique<vel::files::Table<DefRec>>(*decl);
    trace = start_trace(*t, table);
  }
  void TearDown() override {
    if (t) t->close();
    t.reset();
    // The table is dropped only when the back end was available; otherwise RawDb never connected.
    if (unavailable().empty()) raw.drop(table);
  }
  // Each added row gets fixed values for PRICE, AMOUNT and QTY. The price 1234567.89 has 7 integer
  // and 2 fractional digits, so it fits DECIMAL(9,2) in 5 packed bytes. The return value is add's
  // status.
  int add(int id, const char* name, const char* code, int day) {
    t->clear();
    DefRec& r = t->rec();
    r.id = id;
    set_string_field(r.name, sizeof r.name, name);
    set_cstring_field(r.code, sizeof r.code, code);
    Decimal d;
    Decimal::parse("1234567.89", &d);
    d.to_packed(r.price, sizeof r.price, 2);
    r.day = day;
    r.amount = 0.5;
    r.qty = -7;
    return t->add();
  }
  std::string c(const char* name) { return sql_case(name); }

  RawDb raw;
  std::string table, trace;
  std::unique_ptr<vel::files::TableDecl> decl;
  std::unique_ptr<vel::files::Table<DefRec>> t;
};

TEST_F(DefineTest, CreateBuildRemoveRoundTrip) {
  ASSERT_EQ(t->create(), 0) << Vel$FILEERRORMSG();
  // CSTRING(9) becomes varchar(8) because one of its 9 bytes holds the terminator. The NOT NULL
  // columns are ID, NAME and DAY, the ones in non-optional keys. CODE, in the optional key, stays
  // nullable.
  const std::string types = is_pg()
      ? "id int4 NOT NULL, name char(20) NOT NULL, code varchar(8), price numeric(9,2), "
        "day date NOT NULL, amount float8, qty int2"
      : "ID integer NOT NULL, NAME char(20) NOT NULL, CODE varchar(8), PRICE DECIMAL(9,2), "
        "DAY date NOT NULL, AMOUNT double, QTY smallint";
  const std::vector<std::string> sql = statements(trace);
  ASSERT_GE(sql.size(), 3u);
  EXPECT_EQ(sql[0], "CREATE TABLE " + table + " (" + types + ", PRIMARY KEY (" + c("ID") + "))");
  EXPECT_EQ(sql[1], "CREATE INDEX " + table + "_" + c("BY_NAME") + " ON " + table + " (" + c("NAME") +
                        " ," + c("DAY") + " DESC )");
  // The optional key becomes a partial unique index that leaves out empty codes. Rows 1 and 2,
  // both with code "", therefore do not collide, while a second "K" does.
  EXPECT_EQ(sql[2], "CREATE UNIQUE INDEX " + table + "_" + c("BY_CODE") + " ON " + table + " (" +
                        c("CODE") + " ) WHERE (" + c("CODE") + " <> '')");
  // The table works: rows in, rows back, the optional key's empty values no duplicate.
  ASSERT_EQ(t->open(0x42), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(add(1, "Beta", "", 10), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(add(2, "Alfa", "", 20), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(add(3, "Alfa", "K", 30), 0) << Vel$FILEERRORMSG();
  // Row 4 repeats code "K" from row 3, so the unique index refuses it and add gives 40.
  EXPECT_EQ(add(4, "Gama", "K", 40), 40);
  (*t)->id = 1;
  ASSERT_EQ(t->get(1), 0);
  EXPECT_EQ(Decimal::from_packed((*t)->price, 5, 2).to_string(2), "1234567.89");
  EXPECT_EQ((*t)->qty, -7);
  // BUILD of every key: each index again (dropped first where it exists).
  ASSERT_EQ(t->build(), 0) << Vel$FILEERRORMSG();
  EXPECT_TRUE(trace_has(trace, "for CREATE UNIQUE INDEX " + table + "_" + c("PK") + " ON " + table +
                                   " (" + c("ID") + " )"));
  EXPECT_TRUE(trace_has(trace, "for DROP INDEX " + table + "_" + c("BY_NAME")));
  // One key, and a dynamic index from a components string, read in its order.
  ASSERT_EQ(t->build(2), 0) << Vel$FILEERRORMSG();
  // In the components string, "-" marks a descending part and "+" an ascending one, and a part may
  // carry a "DEF:" prefix. The index comes out as DAY DESC, ID.
  ASSERT_EQ(t->build_index(4, "-DEF:DAY,+ID"), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(statements(trace).back(),
            "CREATE INDEX " + table + "_" + c("DYN") + " ON " + table + " (" + c("DAY") + " DESC ," +
                c("ID") + " )");
  ASSERT_EQ(t->set_key(4), 0);
  std::vector<int> ids;
  while (t->next() == 0) ids.push_back((*t)->id);
  // Reading key 4 follows DAY descending: days 30, 20 and 10 belong to ids 3, 2 and 1.
  EXPECT_EQ(ids, (std::vector<int>{3, 2, 1}));
  // An empty string and an unknown field name are both refused with 76.
  EXPECT_EQ(t->build_index(4, ""), 76);
  EXPECT_EQ(t->build_index(4, "NOSUCH"), 76);
  // REMOVE: the table is gone.
  ASSERT_EQ(t->close(), 0);
  ASSERT_EQ(t->remove(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(statements(trace).back(), "DROP TABLE " + table);
  EXPECT_FALSE(raw.try_exec("SELECT COUNT(*) FROM " + table));
  EXPECT_EQ(t->open(0x42), 2);
}

TEST_F(DefineTest, CreatingAnExistingTableIsTheServersError) {
  ASSERT_EQ(t->create(), 0) << Vel$FILEERRORMSG();
  // The driver does not check for the table in advance. The server refuses the second CREATE, and
  // the status is 90 with the server's message.
  EXPECT_EQ(t->create(), 90);
  EXPECT_NE(std::string(Vel$FILEERRORMSG()), "");
}

// A session table: created, filled by the program's own INSERT INTO ... SELECT, read,
// removed; another connection never sees it.
TEST_F(DefineTest, SessionTableLivesOnItsConnectionOnly) {
  RawDb source;
  const std::string walk = unique_table("src");
  create_walk_table(source, walk);
  // A "#" name is a session table. On the server it is T_VT plus the process id, lowercased on
  // PostgreSQL, where unquoted names are folded.
  const std::string temp = "#VT" + std::to_string(getpid());
  const std::string server = is_pg() ? lower("T_VT" + std::to_string(getpid())) : "T_VT" + std::to_string(getpid());
  auto d = std::make_unique<vel::files::TableDecl>(def_decl(temp, mss_owner()));
  auto tt = std::make_unique<vel::files::Table<DefRec>>(*d);
  const std::string log = start_trace(*tt, "session");
  ASSERT_EQ(tt->create(), 0) << Vel$FILEERRORMSG();
  // 23 is the length of "CREATE TEMPORARY TABLE ", so only the prefix and the server's table name
  // are compared.
  EXPECT_EQ(statements(log).front().substr(0, 23 + server.size()), "CREATE TEMPORARY TABLE " + server);
  ASSERT_EQ(tt->open(0x22), 0) << Vel$FILEERRORMSG();
  // The program's INSERT names the table by its "#" name, and the trace shows the driver sending
  // the server name instead. The seven selected columns fill DEF in order, with QTY fixed at 1,
  // and `id <= 5` gives five rows.
  const std::string fill = "INSERT INTO " + temp + " SELECT id, name, code, price, day, amount, 1 FROM " +
                           walk + " WHERE id <= 5";
  ASSERT_EQ(tt->set_property(vel::drv::kPropSql, fill), 0) << Vel$FILEERRORMSG();
  EXPECT_TRUE(trace_has(log, "INSERT INTO T_VT" + std::to_string(getpid()) + " SELECT"));
  EXPECT_EQ(tt->records(), 5);
  ASSERT_EQ(tt->set_key(1), 0);
  std::vector<int> ids;
  while (tt->next() == 0) ids.push_back((*tt)->id);
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5}));
  // Another connection: the raw one, and a file of another database.
  EXPECT_FALSE(raw.try_exec("SELECT COUNT(*) FROM " + server));
  auto d2 = std::make_unique<vel::files::TableDecl>(def_decl(temp, mss_owner("ApplicationName=other")));
  auto other = std::make_unique<vel::files::Table<DefRec>>(*d2);
  EXPECT_EQ(other->open(0x42), 2);
  // Closed and opened again on the connection it lives on; then removed.
  ASSERT_EQ(tt->close(), 0);
  ASSERT_EQ(tt->open(0x22), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(tt->records(), 5);
  ASSERT_EQ(tt->close(), 0);
  ASSERT_EQ(tt->remove(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(statements(log).back(), "DROP TABLE " + server);
  EXPECT_EQ(tt->open(0x22), 2);
  source.drop(walk);
}

}  // namespace
}  // namespace vel::sqltest
