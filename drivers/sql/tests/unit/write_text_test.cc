// Statement texts of the write path and of table definition, the "#" table names,
// and the components strings of BUILD, as exact strings.
#include <gtest/gtest.h>

#include "drivers/sql/definition.h"
#include "drivers/sql/handles.h"
#include "drivers/sql/server_states.h"
#include "drivers/sql/temp_tables.h"
#include "drivers/sql/write_text.h"

namespace vel::sql {
namespace {

TEST(WriteText, InsertUpdateDelete) {
  // The optional count repeats the value group: 3 gives three "(?,?)" groups after VALUES.
  EXPECT_EQ(insert_text("T", {"A", "B"}, {"?", "?"}), "INSERT INTO T (A,B) VALUES (?,?)");
  EXPECT_EQ(insert_text("T", {"A", "B"}, {"?", "?"}, 3), "INSERT INTO T (A,B) VALUES (?,?),(?,?),(?,?)");
  // false writes an explicit NULL into the named column, while true uses DEFAULT VALUES and names
  // no column.
  EXPECT_EQ(insert_defaults_text("T", "ID", false), "INSERT INTO T (ID) VALUES (NULL)");
  EXPECT_EQ(insert_defaults_text("T", "ID", true), "INSERT INTO T DEFAULT VALUES");
  // Each entry is a column, a value and a null flag. A set null flag writes NULL and ignores the
  // value. The WHERE text is pasted in with its blanks as given.
  EXPECT_EQ(update_text("T", {{"A", "?", false}, {"B", "", true}}, " ID = ? "),
            "UPDATE T SET A = ?, B = NULL WHERE ID = ? ");
  EXPECT_EQ(delete_text("T", " ID = ? AND K IS NULL "), "DELETE FROM T WHERE ID = ? AND K IS NULL ");
  // The delete written by empty_text has no WHERE, so it removes every row.
  EXPECT_EQ(empty_text("T"), "DELETE FROM T");
}

TEST(WriteText, CreateTable) {
  // Columns are a name, a type text and a NOT NULL flag. Keys are a primary flag and their
  // columns, written in the order given, so UNIQUE keeps CODE before NAME.
  EXPECT_EQ(create_table_text("T",
                              {{"ID", "INTEGER", true}, {"NAME", "CHAR(20)", false},
                               {"CODE", "VARCHAR(8)", true}},
                              {{true, {"ID"}}, {false, {"CODE", "NAME"}}}, false),
            "CREATE TABLE T (ID INTEGER NOT NULL, NAME CHAR(20), CODE VARCHAR(8) NOT NULL, "
            "PRIMARY KEY (ID), UNIQUE (CODE,NAME))");
  EXPECT_EQ(create_table_text("T_X", {{"A", "int4", false}}, {}, true),
            "CREATE TEMPORARY TABLE T_X (A int4)");
}

TEST(WriteText, Indexes) {
  // Each index component is followed by a blank, and a descending one by " DESC ".
  EXPECT_EQ(create_index_text(false, "T_BY_NAME", "T", {{"NAME", false}, {"DAY", true}}, false),
            "CREATE INDEX T_BY_NAME ON T (NAME ,DAY DESC )");
  EXPECT_EQ(create_index_text(true, "PK", "T", {{"ID", false}}, true),
            "CREATE UNIQUE INDEX PK ON T (ID MOD )");
  EXPECT_EQ(drop_index_text("T_K", "T", Backend::PostgreSql), "DROP INDEX T_K");
  // The three back ends shown name the index differently: PostgreSQL by the index alone, MsSql2005
  // as table.index, MySQL with "ON table".
  EXPECT_EQ(drop_index_text("K", "T", Backend::MsSql2005), "DROP INDEX T.K");
  EXPECT_EQ(drop_index_text("K", "T", Backend::MySql), "DROP INDEX K ON T");
  // Index names are per schema on SQLite and PostgreSQL: they take the table's name.
  EXPECT_EQ(index_name("NOTP", "PO_BROJU", Backend::MsSql2005, "\""), "PO_BROJU");
  EXPECT_EQ(index_name("NOTP", "PO_BROJU", Backend::Sqlite, "\""), "NOTP_PO_BROJU");
  // Any schema prefix and the quotes are stripped from the table name before it is prepended, so
  // dbo."Notp" with K gives Notp_K.
  EXPECT_EQ(index_name("dbo.\"Notp\"", "K", Backend::PostgreSql, "\""), "Notp_K");
  EXPECT_EQ(drop_table_text("T"), "DROP TABLE T");
}

TEST(WriteText, TypeTextFollowsTheCreationParameters) {
  struct Case { const char* name; const char* params; const char* expected; };
  const Case cases[] = {
      {"varchar", "max. length", "varchar(12)"},
      {"char", "length", "char(12)"},
      {"numeric", "precision, scale", "numeric(9,2)"},
      {"float", "precision", "float(9)"},
      {"int4", "", "int4"},
  };
  // The creation parameters decide which numbers go into the type. "length" and "max. length" take
  // the size 12, "precision, scale" takes 9 and 2, "precision" alone takes 9, and no parameters
  // gives the bare name.
  for (const Case& c : cases) EXPECT_EQ(type_text(c.name, c.params, 12, 9, 2), c.expected) << c.name;
}

TEST(TempTables, NamesMapOnlyWhereTheBackEndLacksThem) {
  EXPECT_TRUE(is_session_temp_name("#VUREK"));
  EXPECT_FALSE(is_session_temp_name("VUREK"));
  // One "#" becomes "T_" and "##" becomes "TT_". Names without "#" stay as they are.
  EXPECT_EQ(mapped_temp_name("#VUREK123"), "T_VUREK123");
  EXPECT_EQ(mapped_temp_name("##G"), "TT_G");
  EXPECT_EQ(mapped_temp_name("NOTP"), "NOTP");
  // MsSql2005 keeps "#" names as they are, so its statements are not rewritten.
  EXPECT_EQ(rewrite_temp_names("INSERT INTO #X SELECT 1", Backend::MsSql2005),
            "INSERT INTO #X SELECT 1");
}

TEST(TempTables, RewriteLeavesQuotedTextAndOperatorsAlone) {
  struct Case { const char* in; const char* out; };
  // Only a "#" that starts a name outside quotes is rewritten. Text in single or double quotes
  // stays as it is, and so does a "#" that is a standalone operator or sits inside a word like
  // a#b.
  const Case cases[] = {
      {"INSERT INTO #zzz_tmp_vurek SELECT O.DATUM FROM OTPSTAV AS O",
       "INSERT INTO T_zzz_tmp_vurek SELECT O.DATUM FROM OTPSTAV AS O"},
      {"SELECT * FROM #A,#B WHERE x='#A' AND \"#B\".y=1", "SELECT * FROM T_A,T_B WHERE x='#A' AND \"#B\".y=1"},
      {"SELECT a # b FROM t", "SELECT a # b FROM t"},
      {"SELECT a#b FROM t", "SELECT a#b FROM t"},
      {"DROP TABLE ##G", "DROP TABLE TT_G"},
      {"SELECT 'it''s #A' FROM (#A)", "SELECT 'it''s #A' FROM (T_A)"},
  };
  for (const Case& c : cases) EXPECT_EQ(rewrite_temp_names(c.in, Backend::PostgreSql), c.out) << c.in;
}

TEST(ServerStates, DuplicatesAndExistingIndexes) {
  DiagState pg;
  pg.status = 90;
  std::snprintf(pg.sqlstate, sizeof pg.sqlstate, "23505");
  // PostgreSQL is recognised by its SQLSTATE alone.
  EXPECT_TRUE(is_duplicate_key(pg, Backend::PostgreSql));
  DiagState lite;
  lite.status = 90;
  std::snprintf(lite.sqlstate, sizeof lite.sqlstate, "S1000");
  lite.native = 19;
  lite.message = "[SQLite]UNIQUE constraint failed: t.id (19)\r\n";
  // The two SQLite diagnostics share the SQLSTATE and the native number 19, so the message text
  // alone separates a unique-key failure from a NOT NULL one.
  EXPECT_TRUE(is_duplicate_key(lite, Backend::Sqlite));
  lite.message = "[SQLite]NOT NULL constraint failed: t.id (19)\r\n";
  EXPECT_FALSE(is_duplicate_key(lite, Backend::Sqlite));
  DiagState mss;
  std::snprintf(mss.sqlstate, sizeof mss.sqlstate, "23000");
  mss.native = 2627;
  // For MsSql2005 the native number decides, since the two errors here share the SQLSTATE.
  EXPECT_TRUE(is_duplicate_key(mss, Backend::MsSql2005));
  mss.native = 515;  // NULL into a NOT NULL column
  EXPECT_FALSE(is_duplicate_key(mss, Backend::MsSql2005));
  DiagState idx;
  std::snprintf(idx.sqlstate, sizeof idx.sqlstate, "42P07");
  EXPECT_TRUE(is_index_exists(idx, Backend::PostgreSql));
  std::snprintf(idx.sqlstate, sizeof idx.sqlstate, "S0011");
  EXPECT_TRUE(is_index_exists(idx, Backend::MsSql2005));
}

class Components : public testing::Test {
 protected:
  void SetUp() override {
    // Three fields: a LONG ID, a STRING NAME and a GROUP G. Only their names, types, offsets and
    // sizes are set.
    fields_[0] = {"WLK:ID", "", "", static_cast<uint8_t>(Type::Long), 0, 0, 0, 0, 4, 1, {}, -1, -1};
    fields_[1] = {"WLK:NAME", "", "", static_cast<uint8_t>(Type::String), 0, 0, 0, 4, 20, 1, {}, -1, -1};
    fields_[2] = {"WLK:G", "", "", static_cast<uint8_t>(Type::Group), 0, 0, 0, 24, 4, 1, {}, -1, -1};
    fcb_.field_count = 3;
    fcb_.fields = fields_;
  }
  Drv_FLD fields_[3]{};
  Drv_FCB fcb_{};
};

TEST_F(Components, ParsesSignsPrefixesAndCase) {
  std::vector<int> fields;
  std::vector<bool> desc;
  int bad = 0;
  // Blanks around components are ignored. A field matches with or without its "WLK:" prefix and in
  // any case, so "-id" finds ID. A "-" sign marks a component descending, and "+" or no sign marks
  // it ascending.
  ASSERT_EQ(parse_components(&fcb_, " +WLK:NAME , -id", &fields, &desc, &bad), 0);
  EXPECT_EQ(fields, (std::vector<int>{1, 0}));
  EXPECT_EQ(desc, (std::vector<bool>{false, true}));
  // An empty component after a trailing comma and an unknown name both return 76. A GROUP field
  // returns 38 and reports 2 through bad.
  EXPECT_EQ(parse_components(&fcb_, "WLK:NAME,", &fields, &desc, &bad), 76);
  EXPECT_EQ(parse_components(&fcb_, "NOSUCH", &fields, &desc, &bad), 76);
  EXPECT_EQ(parse_components(&fcb_, "ID,WLK:G", &fields, &desc, &bad), 38);
  EXPECT_EQ(bad, 2);
}

TEST(RelatedHandles, KeptOncePerFileInOrder) {
  Drv_FCB a{}, b{};
  auto reg = [](Drv_FCB* f, intptr_t h, int remove) {
    Drv_ARG arg{};
    arg.value = h;
    arg.number = remove;
    return op_register_handle(f, &arg);
  };
  // Registering handle 11 again keeps the list as {11, 12}, with no duplicate and no reordering.
  // The handles of file b are kept apart from those of a.
  EXPECT_EQ(reg(&a, 11, 0), 0);
  EXPECT_EQ(reg(&a, 12, 0), 0);
  EXPECT_EQ(reg(&a, 11, 0), 0);
  EXPECT_EQ(reg(&b, 13, 0), 0);
  EXPECT_EQ(registered_handles(&a), (std::vector<intptr_t>{11, 12}));
  EXPECT_EQ(reg(&a, 11, 1), 0);
  // Removing a handle that is not registered still returns 0 and leaves the list unchanged.
  EXPECT_EQ(reg(&a, 99, 1), 0);  // not there: nothing changes
  EXPECT_EQ(registered_handles(&a), (std::vector<intptr_t>{12}));
  drop_registered_handles(&a);
  EXPECT_TRUE(registered_handles(&a).empty());
  EXPECT_EQ(registered_handles(&b), (std::vector<intptr_t>{13}));
  // b is dropped as well, so no registered handles outlive the test.
  drop_registered_handles(&b);
}

}  // namespace
}  // namespace vel::sql
