// Connection options (SQLSetConnectOption / SQLGetConnectOption) with their trace
// texts.
#pragma once
#include <sql.h>

#include <string>

#include "drivers/sql/call.h"

namespace vel::sql {

// ODBC connect option numbers the driver uses.
enum ConnectOption : int {
  kOptAutoCommit = 102,
  kOptLoginTimeout = 103,
  kOptTranslateDll = 106,
  kOptIsolation = 108,
  kOptStoredProcedures = 1202,   // SQL Server: temporary procedures for prepare
  kOptIntegratedSecurity = 1203,
  kOptMars = 1224,
};

// The trace text of setting an option ("Setting Auto Commit ON for", ...).
std::string set_option_text(int option, SQLULEN value);
SQLRETURN set_connect_option(const CallContext& ctx, const Handles& h, int option,
                             SQLULEN value);
// Reads an integer option; the value is traced after the call.
SQLRETURN get_connect_option(const CallContext& ctx, const Handles& h, int option,
                             SQLULEN* value);

}  // namespace vel::sql
