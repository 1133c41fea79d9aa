// Columns the server fills: property 29274, operation 88, AUTOINC, PREAUTOINC, the
// generic build's refusal without AUTOINC, and a table with only an identity column.
#include "drivers/sql/tests/backend/walk_fixture.h"
#include "runtime/core/stack.h"
#include "runtime/core/text.h"

namespace vel::sqltest {
namespace {

#pragma pack(push, 1)
// The packed records match the declared field offsets: ID at 0, and NAME at 4 for 20 bytes.
struct AutoRec {
  int32_t id;
  char name[20];
};
struct IdRec {
  int32_t id;
};
#pragma pack(pop)

class AutoIncTest : public testing::Test {
 protected:
  // Each test gets a fresh table whose id the server assigns. On PostgreSQL it is SERIAL; on
  // SQLite it is an INTEGER PRIMARY KEY, which SQLite fills itself when NULL or no value is
  // inserted.
  void SetUp() override {
    if (std::string why = unavailable(); !why.empty()) GTEST_SKIP() << why;
    table = unique_table("auto");
    raw.drop(table);
    raw.exec("CREATE TABLE " + table +
             (is_pg() ? " (id SERIAL PRIMARY KEY, name VARCHAR(20))" : " (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
  }
  // The file is closed before the raw connection drops its table.
  void TearDown() override {
    if (t) t->close();
    t.reset();
    if (unavailable().empty()) raw.drop(table);
  }
  // Each call replaces the declaration and the file. The trace starts before the open so that the
  // connection lines are recorded.
  int open(const char* driver, const std::string& owner, const std::string& driver_string = "") {
    decl = std::make_unique<vel::files::TableDecl>(
        vel::files::TableBuilder("AUT", "AUT", sizeof(AutoRec))
            .name(table).driver(driver).owner(owner).driver_string(driver_string)
            .field("ID", Type::Long, VEL_MEMBER(AutoRec, id))
            .field("NAME", Type::String, 20, VEL_MEMBER(AutoRec, name))
            .key("PK", {"ID"}).primary()
            .build());
    t = std::make_unique<vel::files::Table<AutoRec>>(*decl);
    trace = start_trace(*t, table);
    return t->open(0x42);
  }
  // Only the name is set; the cleared id is left for the server to fill.
  int add(const char* name) {
    t->clear();
    set_string_field((*t)->name, sizeof (*t)->name, name);
    return t->add();
  }
  int count() { return std::stoi(raw.value("SELECT COUNT(*) FROM " + table)); }
  // This is the query that reads the last assigned id on each back end. It is used both to check
  // the trace and as the text of the AUTOINC switch.
  const char* last_id_sql() { return is_pg() ? "SELECT lastval()" : "SELECT last_insert_rowid()"; }

  RawDb raw;
  std::string table, trace;
  std::unique_ptr<vel::files::TableDecl> decl;
  std::unique_ptr<vel::files::Table<AutoRec>> t;
};

TEST_F(AutoIncTest, MarkedFieldIsLeftOutAndReadBack) {
  ASSERT_EQ(open("MSSQL", mss_owner()), 0) << Vel$FILEERRORMSG();
  // Setting property 29274 to "1" marks the auto-increment field. The INSERT then lists only NAME,
  // and the id comes back through the last-id query: 1, then 2.
  ASSERT_EQ(t->set_property(29274, "1"), 0);
  ASSERT_EQ(add("prvi"), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ((*t)->id, 1);
  ASSERT_EQ(add("drugi"), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ((*t)->id, 2);
  EXPECT_TRUE(trace_has(trace, "for INSERT INTO " + table + " (" + sql_case("NAME") + ") VALUES (?)"));
  EXPECT_TRUE(trace_has(trace, std::string("for ") + last_id_sql()));
  // The read copy has the server's value: a PUT finds the row.
  set_string_field((*t)->name, sizeof (*t)->name, "drugi2");
  ASSERT_EQ(t->put(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(raw.value("SELECT name FROM " + table + " WHERE id = 2"), "drugi2");
  // The value "9" for the same property is refused with 78.
  EXPECT_EQ(t->set_property(29274, "9"), 78);
}

TEST_F(AutoIncTest, GenericBuildWithoutAutoincRefusesBeforeInserting) {
  ASSERT_EQ(open("ODBC", odbc_owner()), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(t->set_property(29274, "1"), 0);
  // Without an AUTOINC query the generic build fails with 80 and sends no INSERT, so the table
  // stays empty.
  EXPECT_EQ(add("x"), 80);
  EXPECT_EQ(count(), 0);
  t->close();
  ASSERT_EQ(open("ODBC", odbc_owner(), std::string("/AUTOINC=") + last_id_sql()), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(t->set_property(29274, "1"), 0);
  ASSERT_EQ(add("x"), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ((*t)->id, 1);
}

TEST_F(AutoIncTest, ServerSaysWhichColumnsAndPreAutoInc) {
  if (!is_pg()) GTEST_SKIP() << "SQLite's ODBC driver does not report auto-increment columns";
  ASSERT_EQ(open("MSSQL", mss_owner()), 0) << Vel$FILEERRORMSG();
  // Operation 88 takes its string from the stack, so the string is pushed first. With number 29274
  // and an empty string, the driver asks the server which columns are auto-increment.
  Vel$PushCString("");  // operation 88 takes one string
  Drv_ARG arg{};
  arg.number = 29274;
  ASSERT_EQ(t->instance().driver()->entry(88, t->fcb(), &arg), 0);
  ASSERT_EQ(add("a"), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ((*t)->id, 1);
  EXPECT_TRUE(trace_has(trace, "Getting Auto-increment state"));
  t->close();
  // PREAUTOINC: the value comes first and is inserted with the row.
  ASSERT_EQ(open("MSSQL", mss_owner(), "/PREAUTOINC=TRUE/AUTOINC=SELECT nextval('" + table + "_id_seq')"), 0)
      << Vel$FILEERRORMSG();
  ASSERT_EQ(t->set_property(29274, "1"), 0);
  ASSERT_EQ(add("b"), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ((*t)->id, 2);
  EXPECT_TRUE(trace_has(trace, "for INSERT INTO " + table + " (id,name) VALUES (?,?)"));
  EXPECT_EQ(raw.value("SELECT name FROM " + table + " WHERE id = 2"), "b");
}

TEST_F(AutoIncTest, TableWithOnlyAnIdentityColumn) {
  const std::string only = unique_table("ident");
  raw.drop(only);
  raw.exec("CREATE TABLE " + only + (is_pg() ? " (id SERIAL PRIMARY KEY)" : " (id INTEGER PRIMARY KEY)"));
  vel::files::TableDecl d = vel::files::TableBuilder("IDO", "IDO", sizeof(IdRec))
                                .name(only).driver("MSSQL").owner(mss_owner())
                                .field("ID", Type::Long, VEL_MEMBER(IdRec, id))
                                .key("PK", {"ID"}).primary()
                                .build();
  vel::files::Table<IdRec> ids(d);
  const std::string log = start_trace(ids, only);
  ASSERT_EQ(ids.open(0x42), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(ids.set_property(29274, "1"), 0);
  ASSERT_EQ(ids.add(), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(ids.add(), 0) << Vel$FILEERRORMSG();
  // With no other column to send, the insert carries only the identity; two adds give ids 1 and 2.
  EXPECT_EQ(ids->id, 2);
  // PostgreSQL refuses NULL for an identity column: it takes DEFAULT VALUES.
  EXPECT_EQ(statements(log).front(), is_pg() ? "INSERT INTO " + only + " DEFAULT VALUES"
                                             : "INSERT INTO " + only + " (ID) VALUES (NULL)");
  EXPECT_EQ(raw.value("SELECT COUNT(*) FROM " + only), "2");
  ids.close();
  raw.drop(only);
}

}  // namespace
}  // namespace vel::sqltest
