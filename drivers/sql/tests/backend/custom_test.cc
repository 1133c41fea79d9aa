// Custom SQL: SELECT results read by NEXT, statements sent with SEND, procedure calls
// with program variables.
#include <unistd.h>

#include "drivers/sql/tests/backend/walk_fixture.h"
#include "runtime/core/bind.h"
#include "runtime/core/text.h"

namespace vel::sqltest {
namespace {

// The SQL property makes the file read the result of this SELECT with NEXT. Of the 30 walk rows,
// only ids 28 to 30 pass `id > 27`. Once they are read, NEXT gives 33 and PREVIOUS gives 80. The
// property reads back exactly as it was set.
TEST_F(WalkTest, SelectThroughTheSqlProperty) {
  ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(t->set_property(vel::drv::kPropSql,
                            "SELECT id, name FROM " + table_name + " WHERE id > 27 ORDER BY id"),
            0)
      << Vel$FILEERRORMSG();
  EXPECT_EQ(walk(true), (std::vector<int>{28, 29, 30}));
  EXPECT_EQ(utf8_name(t->rec()), walk_name(30));
  EXPECT_EQ(t->next(), 33);
  EXPECT_EQ(t->previous(), 80);
  EXPECT_EQ(t->get_property(vel::drv::kPropSql), "SELECT id, name FROM " + table_name + " WHERE id > 27 ORDER BY id");
  // A keyed walk afterwards binds every column again.
  t->set_key(1);
  ASSERT_EQ(t->next(), 0);
  EXPECT_EQ((*t)->id, 1);
  // create_walk_table stores id × 1.5, so row 1 holds 1.5.
  EXPECT_DOUBLE_EQ((*t)->amount, 1.5);
}

TEST_F(WalkTest, SendRunsStatements) {
  ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(t->send("UPDATE " + table_name + " SET amount = 99 WHERE id = 4"), "0");
  // Only two characters are compared, so the text the back end gives for a double, with or without
  // decimals, still matches.
  EXPECT_EQ(raw.value("SELECT amount FROM " + table_name + " WHERE id = 4").substr(0, 2), "99");
  // A SELECT sent with SEND leaves its result open, and NEXT then reads it.
  EXPECT_EQ(t->send("SELECT id FROM " + table_name + " WHERE id = 4"), "0");
  ASSERT_EQ(t->next(), 0);
  EXPECT_EQ((*t)->id, 4);
  // SEND returns its status as text. A statement the server rejects gives "90", the same value
  // ERRORCODE reports.
  EXPECT_EQ(t->send("SELEKT nonsense"), "90");
  EXPECT_EQ(Vel$ERRORCODE(), 90);
  EXPECT_EQ(std::string(Vel$FILEERRORMSG()).find('['), std::string::npos) << Vel$FILEERRORMSG();
  EXPECT_FALSE(std::string(Vel$FILEERRORMSG()).empty());
}

TEST_F(WalkTest, ProcedureCallWithProgramVariables) {
  if (!is_pg()) GTEST_SKIP() << "SQLite has no stored procedures";
  // The process id in the name keeps test processes that run at the same time apart.
  const std::string fn = "vt_rows_" + std::to_string(getpid());
  raw.exec("CREATE OR REPLACE FUNCTION " + fn + "(n integer) RETURNS TABLE(id integer, name varchar) AS "
           "'SELECT id, name FROM " + table_name + " WHERE id > n ORDER BY id' LANGUAGE sql");
  ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  int32_t from = 27;
  // The binding lasts for this scope. It exposes `from` to the driver as a 4-byte Long under the
  // name FROMID.
  vel::ScopedBinding bound("FROMID", vel::FieldRef{vel::Type::Long, &from, 4, 0});
  ASSERT_EQ(t->set_property(vel::drv::kPropSql, "CALL " + fn + "(&FROMID)"), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(walk(true), (std::vector<int>{28, 29, 30}));
  // The trace shows `&FROMID` sent as an input/output parameter, and the CALL rewritten into the
  // ODBC call escape.
  EXPECT_TRUE(trace_has(trace_path, "Binding ? 1 for in/output with C type SLONG as INTEGER"));
  EXPECT_TRUE(trace_has(trace_path, "{call " + fn + "(?)}"));
  // A variable nobody bound is refused before anything runs.
  EXPECT_EQ(t->set_property(vel::drv::kPropSql, "CALL " + fn + "(&NOSUCHVAR)"), 78);
  EXPECT_NE(std::string(Vel$FILEERRORMSG()).find("NOSUCHVAR"), std::string::npos);
  // NORESULTCALL expects no rows.
  EXPECT_EQ(t->set_property(vel::drv::kPropSql, "NORESULTCALL " + fn + "(&FROMID)"), 0);
  EXPECT_EQ(t->next(), 33);
  raw.exec("DROP FUNCTION " + fn + "(integer)");
}

}  // namespace
}  // namespace vel::sqltest
