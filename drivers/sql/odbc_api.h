// The ODBC driver manager, loaded at run time.
//
// The driver never links the driver manager: the first OPEN loads unixODBC's
// libodbc.so.2 with dlopen (the environment variable VEL_ODBC_LIBRARY names another
// library, for tests and odd installations) and resolves the entry points below by
// name. Loading is tried once per process; when it fails, odbc() stays null and every
// later operation except the exempt ones (odbc_exempt()) fails with 90 and the text
// of load_failure_text().
//
// The types and constants come from unixODBC's headers (sql.h, sqlext.h); only the
// functions are reached through the table.
#pragma once
#include <sql.h>
#include <sqlext.h>

#include <string>

namespace vel::sql {

// The entry points, by their ODBC names.
#define VEL_ODBC_FUNCTIONS(X) \
  X(SQLAllocConnect) X(SQLAllocEnv) X(SQLAllocStmt) X(SQLBindCol) X(SQLBindParameter) \
  X(SQLSetParam) X(SQLColAttributes) X(SQLColumns) X(SQLConnect) X(SQLDataSources) \
  X(SQLDescribeCol) X(SQLDisconnect) X(SQLDriverConnect) X(SQLDrivers) X(SQLError) \
  X(SQLExecDirect) X(SQLExecute) X(SQLExtendedFetch) X(SQLFetch) X(SQLForeignKeys) \
  X(SQLFreeConnect) X(SQLFreeEnv) X(SQLFreeStmt) X(SQLGetConnectOption) X(SQLGetData) \
  X(SQLGetFunctions) X(SQLGetInfo) X(SQLGetStmtOption) X(SQLGetTypeInfo) \
  X(SQLMoreResults) X(SQLNumResultCols) X(SQLParamData) X(SQLParamOptions) \
  X(SQLPrepare) X(SQLPrimaryKeys) X(SQLPutData) X(SQLRowCount) \
  X(SQLSetConnectOption) X(SQLSetStmtOption) X(SQLStatistics) X(SQLTables) \
  X(SQLTransact)

struct OdbcApi {
#define VEL_ODBC_MEMBER(fn) decltype(&::fn) fn = nullptr;
  VEL_ODBC_FUNCTIONS(VEL_ODBC_MEMBER)
#undef VEL_ODBC_MEMBER
};

// Loads the library and resolves every entry point on the first call; later calls
// return the first outcome. Thread-safe. Returns the table, or null on failure.
const OdbcApi* load_odbc();
// The table once loaded, else null. Cheap: no locking.
const OdbcApi* odbc();
// The library's file name as it was looked for ("libodbc.so.2").
const std::string& odbc_library_name();
// Why loading failed (dlerror's text or the missing entry point); "" when it did not.
const std::string& odbc_load_error();
// The file error text of an operation refused because the library is missing:
// "(" operation ") libodbc.so.2 Could Not Be Loaded".
std::string load_failure_text(int operation);
// Operations that work without the library: CLOSE, NAME, SEND, the property reads
// and writes, 91 and the release of the state.
bool odbc_exempt(int operation);

}  // namespace vel::sql
