// Bad input through the whole layer: unknown drivers, missing libraries, bad
// declarations, driver faults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/core/error.h"
#include "runtime/core/stack.h"
#include "runtime/files/file_statements.h"
#include "test_tables.h"

namespace {

using testtables::Naz;
using vel::files::Table;
using vel::files::TableDecl;

// The unknown name reaches open(), which fails with the driver error. The message must name the
// driver and also contain MSSQL. The same text is the file error message, and the error file is
// the table's name "x".
TEST(DriverLoading, UnknownDriverIsAClearError) {
  const TableDecl d = testtables::naz_decl("NOSUCHDRIVER", "x");
  Table<Naz> t(d);
  EXPECT_EQ(t.open(), vel::kDriverError);
  const std::string text(Vel$ERROR());
  EXPECT_NE(text.find("Driver NOSUCHDRIVER is not known"), std::string::npos) << text;
  EXPECT_NE(text.find("MSSQL"), std::string::npos) << text;
  EXPECT_EQ(std::string(Vel$FILEERRORMSG()), text);
  EXPECT_EQ(std::string(Vel$ERRORFILE()), "x");
}

// Registering the driver succeeds although its library is nowhere; the failure only appears when
// open() tries to load it.
TEST(DriverLoading, MissingLibraryNamesThePlacesTried) {
  // A driver whose library is nowhere (the real drivers are built beside the tests).
  ASSERT_TRUE(vel::files::register_driver("ABSENT", "libVelAbsent.so", "ABSENT$DrvReg"));
  // The last argument 1 replaces any existing value, so only these two directories are searched,
  // and the message must mention each of them.
  setenv("VEL_DRIVER_PATH", "/nonexistent/one:/nonexistent/two", 1);
  const TableDecl d = testtables::naz_decl("ABSENT", "NOTP");
  Table<Naz> t(d);
  // This string sits below the failing statements; popping "kept" at the end proves that neither
  // the failed open nor name() left anything extra on the string stack.
  vel::push_string("kept");
  EXPECT_EQ(t.open(), vel::kDriverError);
  const std::string text(Vel$ERROR());
  EXPECT_NE(text.find("Driver ABSENT could not be loaded: libVelAbsent.so"), std::string::npos) << text;
  EXPECT_NE(text.find("/nonexistent/one/libVelAbsent.so: not found"), std::string::npos) << text;
  EXPECT_NE(text.find("/nonexistent/two/libVelAbsent.so"), std::string::npos) << text;
  EXPECT_EQ(t.name(), "");  // a string statement still leaves one (null) string
  EXPECT_EQ(vel::pop_string(), "kept");
  // Cleared so later tests in the same process do not inherit the two nonexistent directories.
  unsetenv("VEL_DRIVER_PATH");
}

// The library file exists (MEMTEST's), but it has no symbol NORECORD$DrvReg, so loading fails at
// the registration record lookup rather than at finding the file.
TEST(DriverLoading, LibraryWithoutTheRecord) {
  testtables::register_test_drivers();
  vel::files::register_driver("NORECORD", "libVelMemTest.so", "NORECORD$DrvReg");
  const TableDecl d = testtables::naz_decl("NORECORD", "x");
  Table<Naz> t(d);
  EXPECT_EQ(t.open(), vel::kDriverError);
  EXPECT_NE(std::string(Vel$ERROR()).find("has no registration record NORECORD$DrvReg"),
            std::string::npos)
      << Vel$ERROR();
}

// The record size is 8 but the single Long field covers only bytes 0 to 3, so build() reports the
// declaration as not ok. Both open and create then return the declaration error instead of
// reaching the driver.
TEST(DriverLoading, BadDeclarationFailsEveryStatementWith47) {
  const TableDecl d = vel::files::TableBuilder("BAD", "BAD", 8)
                          .driver("MEMTEST")
                          .field("A", vel::Type::Long, vel::files::Member{0, 4})
                          .build();
  ASSERT_FALSE(d.ok());
  vel::files::File t(d);
  EXPECT_EQ(t.open(), vel::kInvalidRecordDeclaration);
  EXPECT_NE(std::string(Vel$ERROR()).find("the fields cover 4 bytes"), std::string::npos);
  EXPECT_EQ(t.create(), vel::kInvalidRecordDeclaration);
}

// The parameter is the driver name. Each run creates and opens its own table, fault_<driver>, so
// the two drivers never share data.
class Faults : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    testtables::register_test_drivers();
    vel::reset_stack();
    name = std::string("fault_") + GetParam();
    decl = std::make_unique<TableDecl>(testtables::naz_decl(GetParam(), name.c_str()));
    t = std::make_unique<Table<Naz>>(*decl);
    // create comes before open, because opening a table that does not exist fails with
    // file-not-found.
    ASSERT_EQ(t->create(), 0);
    ASSERT_EQ(t->open(), 0);
  }
  void TearDown() override {
    t->close();
    t->remove();
  }
  std::string name;
  std::unique_ptr<TableDecl> decl;
  std::unique_ptr<Table<Naz>> t;
};

// FAULTADD makes the next add crash inside the driver. The runtime returns the driver error, with
// a message naming the fault and a call stack naming the library. The table stays usable: the
// second add stores the record, so there is one record.
TEST_P(Faults, FaultInAddIs90AndTheNextOperationWorks) {
  t->send("FAULTADD");
  SET((*t)->analitika, "00001");
  EXPECT_EQ(t->add(), vel::kDriverError);
  EXPECT_EQ(vel::error_code(), vel::kDriverError);
  const std::string text(Vel$FILEERRORMSG());
  EXPECT_NE(text.find("Segmentation fault"), std::string::npos) << text;
  EXPECT_NE(text.find("libVelMem"), std::string::npos) << "call stack names the driver: " << text;
  EXPECT_EQ(t->add(), 0);
  EXPECT_EQ(t->records(), 1);
}

// The crash happens inside send, a string statement. The result is an empty string, the "below"
// pushed beforehand is still on top, and PING shows the driver still answers afterwards.
TEST_P(Faults, FaultInAStringOperationLeavesANullString) {
  vel::push_string("below");
  EXPECT_EQ(t->send("FAULT"), "");
  EXPECT_EQ(vel::error_code(), vel::kDriverError);
  EXPECT_EQ(vel::pop_string(), "below");
  EXPECT_EQ(t->send("PING"), "PONG");
}

// The driver's exception text becomes the file error message unchanged.
TEST_P(Faults, ExceptionIs90WithItsText) {
  EXPECT_EQ(t->send("THROW"), "");
  EXPECT_EQ(vel::error_code(), vel::kDriverError);
  EXPECT_EQ(std::string(Vel$FILEERRORMSG()), "thrown on purpose");
}

// Every Faults test runs once with MEMTEST and once with MEMVAL.
INSTANTIATE_TEST_SUITE_P(BothConventions, Faults, testing::Values("MEMTEST", "MEMVAL"));

}  // namespace
