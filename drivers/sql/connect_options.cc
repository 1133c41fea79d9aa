/*
 * Sets and reads ODBC connection options through odbc_call, so each call gets the connection lock,
 * busy retries, diagnostics and trace timing. The trace text is chosen from the option number and
 * value. The text ends in "for" or "on" because the call layer appends the handle kind and
 * address.
 */
#include "drivers/sql/connect_options.h"

#include "drivers/common/drv_trace.h"
#include "drivers/sql/odbc_api.h"

namespace vel::sql {
namespace {

// Only the values 1, 2 and 8 have names; any other value is shown as its number.
std::string isolation_text(SQLULEN value) {
  switch (value) {
    case 1: return "Setting Transaction Isolation to Read Uncommitted on";
    case 2: return "Setting Transaction Isolation to Read Committed on";
    case 8: return "Setting Transaction Isolation to Serializable on";
    default:
      return "Setting unknown Transaction Isolation level (" + std::to_string(value) + ") on";
  }
}

}  // namespace

std::string set_option_text(int option, SQLULEN value) {
  switch (option) {
    case kOptAutoCommit:
      return value ? "Setting Auto Commit ON for" : "Setting Auto Commit OFF for";
    case kOptLoginTimeout: return "Setting Connection timeout for";
    case kOptTranslateDll: return "Setting translation DLL to " + std::to_string(value);
    case kOptIsolation: return isolation_text(value);
    case kOptStoredProcedures:
      return value ? "Using Stored Procedures for Prepare Calls for"
                   : "Not using Stored Procedures for Prepare Calls for";
    case kOptIntegratedSecurity:
      return value ? "Enabling Windows Integrated Security for"
                   : "Disabling Windows Integrated Security for";
    case kOptMars: return value ? "Turning MARS ON for" : "Turning MARS OFF for";
    default:
      return "Setting Connection Information " + std::to_string(option) + " to " +
             std::to_string(value) + " for";
  }
}

SQLRETURN set_connect_option(const CallContext& ctx, const Handles& h, int option,
                             SQLULEN value) {
  const OdbcApi* api = odbc();
  // The text is built only when tracing, since the call layer reads it only then.
  const std::string text = ctx.trace ? set_option_text(option, value) : std::string();
  return odbc_call(ctx, text, h, [&] {
    return api->SQLSetConnectOption(h.dbc, static_cast<SQLUSMALLINT>(option), value);
  });
}

SQLRETURN get_connect_option(const CallContext& ctx, const Handles& h, int option,
                             SQLULEN* value) {
  const OdbcApi* api = odbc();
  const char* text = "Getting Connection Information for";
  const char* result = "Value is ";
  switch (option) {
    case kOptLoginTimeout: text = "Getting Connection timeout for"; result = "Timeout is "; break;
    case kOptIsolation: text = "Getting Transaction Isolation level"; result = "Isolation level is "; break;
    case kOptAutoCommit: text = "Getting Commit state"; result = "Auto Commit is "; break;
    default: break;
  }
  // The value starts at 0, so a failed call reports 0 unless the driver wrote something.
  SQLULEN v = 0;
  const SQLRETURN r = odbc_call(ctx, text, h, [&] {
    return api->SQLGetConnectOption(h.dbc, static_cast<SQLUSMALLINT>(option), &v);
  });
  // The value line is traced only after a successful call, yet *value is stored either way.
  if (ctx.trace && ok(r)) ctx.trace->Write(result + std::to_string(v));
  *value = v;
  return r;
}

}  // namespace vel::sql
