// The call layer over the real driver manager: diagnostics collection, the "r=%d"
// state, message cleaning and the busy retry rule.
#include <gtest/gtest.h>

#include <sqlext.h>

#include "drivers/sql/call.h"
#include "drivers/sql/diag.h"
#include "drivers/sql/odbc_api.h"
#include "runtime/core/error.h"

namespace vel::sql {
namespace {

// clean_message removes every complete bracketed group wherever it appears and keeps the trailing
// CRLF. Text after an unclosed '[' is left alone: in "a[x]b[y" the "[x]" goes and "[y" stays.
TEST(Diagnostics, BracketedVendorPrefixesRemoved) {
  EXPECT_EQ(clean_message("[Microsoft][ODBC SQL Server Driver][SQL Server]Invalid object name 'X'.\r\n"),
            "Invalid object name 'X'.\r\n");
  EXPECT_EQ(clean_message("[SQLite]no such table: t (1)\r\n"), "no such table: t (1)\r\n");
  EXPECT_EQ(clean_message("text [unclosed rest"), "text [unclosed rest");
  EXPECT_EQ(clean_message("a[x]b[y"), "ab[y");
}

// The fixture loads the ODBC API at run time and allocates a real environment handle. The ASSERTs
// in SetUp stop each test when the driver manager cannot be loaded. The shared error state is
// cleared so an earlier test's error cannot satisfy a later check.
class CallLayer : public testing::Test {
 protected:
  void SetUp() override {
    api = load_odbc();
    ASSERT_NE(api, nullptr) << odbc_load_error();
    ASSERT_EQ(api->SQLAllocEnv(&env), SQL_SUCCESS);
    vel::clear_error();
  }
  void TearDown() override {
    if (env) api->SQLFreeEnv(env);
    // set_busy_settings is a free function, so its settings outlive the fixture. They are reset to
    // defaults after every test.
    set_busy_settings(BusySettings{});
  }
  const OdbcApi* api = nullptr;
  SQLHENV env = nullptr;
};

// The lambda returns SQL_ERROR without producing any diagnostic record. The failure is still
// recorded with status 90 and an SQLSTATE of "r=" plus the return code, -1 for SQL_ERROR, and the
// same text becomes the file error code.
TEST_F(CallLayer, FailureWithoutRecordsGivesReturnCode) {
  DiagState d;
  CallContext ctx{&d, nullptr, nullptr, true};
  const SQLRETURN r = odbc_call(ctx, "Testing", Handles{env}, [] { return SQLRETURN(SQL_ERROR); });
  EXPECT_EQ(r, SQL_ERROR);
  EXPECT_EQ(d.status, 90);
  EXPECT_STREQ(d.sqlstate, "r=-1");
  EXPECT_EQ(vel::file_error_code(), "r=-1");
}

TEST_F(CallLayer, RealDiagnosticsCollected) {
  // Connecting to a data source that does not exist: the driver manager says why.
  SQLHDBC dbc = nullptr;
  ASSERT_EQ(api->SQLAllocConnect(env, &dbc), SQL_SUCCESS);
  DiagState d;
  CallContext ctx{&d, nullptr, nullptr, true};
  SQLCHAR dsn[] = "DSN=no_such_data_source_here";
  // odbc_call runs the lambda and then reads diagnostics for the failed call. Here they come from
  // the driver manager, which reports IM002 for the unknown data source.
  const SQLRETURN r = odbc_call(ctx, "Connecting", Handles{env, dbc}, [&] {
    return api->SQLDriverConnect(dbc, nullptr, dsn, SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  });
  EXPECT_EQ(r, SQL_ERROR);
  EXPECT_EQ(d.status, 90);
  EXPECT_STREQ(d.sqlstate, "IM002");
  // The stored message keeps its bracketed prefix and ends in CRLF. The file error text has the
  // brackets removed by the same cleaning as clean_message.
  EXPECT_NE(d.message.find("[unixODBC]"), std::string::npos);
  EXPECT_EQ(d.message.substr(d.message.size() - 2), "\r\n");
  EXPECT_EQ(vel::file_error_text().find('['), std::string::npos);  // cleaned
  api->SQLFreeConnect(dbc);
}

// SQL_NO_DATA and SQL_SUCCESS both leave the DiagState unfailed, so reaching the end of data is
// not reported as an error.
TEST_F(CallLayer, SuccessAndNoDataAreNotFailures) {
  DiagState d;
  CallContext ctx{&d, nullptr, nullptr, true};
  odbc_call(ctx, "Testing", Handles{env}, [] { return SQLRETURN(SQL_NO_DATA); });
  EXPECT_FALSE(d.failed());
  odbc_call(ctx, "Testing", Handles{env}, [] { return SQLRETURN(SQL_SUCCESS); });
  EXPECT_FALSE(d.failed());
}

}  // namespace
}  // namespace vel::sql
