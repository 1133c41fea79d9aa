// Driver-string switches: matching, values, levels, and what each build offers.
#include <gtest/gtest.h>

#include "drivers/sql/options.h"

namespace vel::sql {
namespace {

// parse reads '/'-separated switches and returns how many it recognised: four of five here, since
// NOSUCH is unknown. Names match regardless of case, TURBOSQL sets NoVerify, and "//" inside a
// value stands for one slash, so a value can contain '/'.
TEST(Switches, ParseDriverString) {
  SwitchSet s;
  EXPECT_EQ(s.parse("/clipstrings=false/BUSYRETRIES=5/WHERE=PATH = 'C://TEMP'/NOSUCH=1/TURBOSQL",
                    mssql_variant()),
            4);
  // flag, number and text each take the default to use when the switch was not given; has reports
  // whether it was.
  EXPECT_FALSE(s.flag(Sw::ClipStrings, true));
  EXPECT_EQ(s.number(Sw::BusyRetries, 20), 5);
  EXPECT_EQ(s.text(Sw::Where), "PATH = 'C:/TEMP'");  // "//" keeps one slash
  EXPECT_TRUE(s.flag(Sw::NoVerify, false));           // a boolean without "=" is on
  EXPECT_TRUE(s.flag(Sw::BindConstants, true));       // defaults when not given
  EXPECT_FALSE(s.has(Sw::BindConstants));
}

// A boolean value counts as true only when it begins with "true" in any case, so "TrueEnough" is
// true and "1" is false.
TEST(Switches, BooleansBeginWithTrue) {
  SwitchSet s;
  s.set(Sw::ZeroIsNull, "TrueEnough");
  EXPECT_TRUE(s.flag(Sw::ZeroIsNull, false));
  s.set(Sw::ZeroIsNull, "1");
  EXPECT_FALSE(s.flag(Sw::ZeroIsNull, true));
}

// "SAVESTOREDPROC" finds SaveStoredProcedures, so a shortened name is accepted. The full
// AUTOINCUSESSCOPEIDENTITY picks AutoIncScope, not the AutoInc that its start also matches. Each
// switch carries a level: File, Database or Process.
TEST(Switches, MatchingByPrefix) {
  const Variant& v = mssql_variant();
  ASSERT_NE(find_switch("SAVESTOREDPROC", v), nullptr);
  EXPECT_EQ(find_switch("SAVESTOREDPROC", v)->id, Sw::SaveStoredProcedures);
  EXPECT_EQ(find_switch("autoinc", v)->id, Sw::AutoInc);
  EXPECT_EQ(find_switch("AUTOINCUSESSCOPEIDENTITY", v)->id, Sw::AutoIncScope);
  EXPECT_EQ(find_switch("WHERE", v)->level, Level::File);
  EXPECT_EQ(find_switch("ISOLATIONLEVEL", v)->level, Level::Database);
  EXPECT_EQ(find_switch("BUSYHANDLING", v)->level, Level::Process);
  EXPECT_EQ(find_switch("XYZ", v), nullptr);
}

// Each build has its own switch table: TRUSTEDCONNECTION and HINT exist only in the SQL Server
// build, and TIMEPRECISION only in the generic one.
TEST(Switches, WhatEachBuildOffers) {
  EXPECT_NE(find_switch("TRUSTEDCONNECTION", mssql_variant()), nullptr);
  EXPECT_EQ(find_switch("TRUSTEDCONNECTION", odbc_variant()), nullptr);
  EXPECT_NE(find_switch("HINT", mssql_variant()), nullptr);
  EXPECT_EQ(find_switch("HINT", odbc_variant()), nullptr);
  EXPECT_EQ(find_switch("TIMEPRECISION", mssql_variant()), nullptr);
  EXPECT_NE(find_switch("TIMEPRECISION", odbc_variant()), nullptr);
}

// zero_date defaults to Null; "0" gives Zero, and an eight-digit value gives Date and keeps the
// text. join_syntax returns its default when unset and Db2 for "db2". An unknown word gives the
// syntax named WATCOM whatever the default is. Nesting "FALSE" gives None.
TEST(Switches, ZeroDateJoinTypeNesting) {
  SwitchSet s;
  EXPECT_EQ(s.zero_date().form, ZeroDate::Null);
  s.set(Sw::ZeroDate, "0");
  EXPECT_EQ(s.zero_date().form, ZeroDate::Zero);
  s.set(Sw::ZeroDate, "20240101");
  EXPECT_EQ(s.zero_date().form, ZeroDate::Date);
  EXPECT_EQ(zero_date_text(s.zero_date()), "20240101");
  EXPECT_EQ(s.join_syntax(JoinSyntax::Partial), JoinSyntax::Partial);
  s.set(Sw::JoinType, "db2");
  EXPECT_EQ(s.join_syntax(JoinSyntax::Odbc30), JoinSyntax::Db2);
  s.set(Sw::JoinType, "whatever");
  EXPECT_STREQ(join_syntax_word(s.join_syntax(JoinSyntax::None)), "WATCOM");
  s.set(Sw::Nesting, "FALSE");
  EXPECT_EQ(s.nesting(Nesting::Full), Nesting::None);
}

}  // namespace
}  // namespace vel::sql
