// The two builds of the SQL driver and everything that differs between them.
//
// One source makes two plug-ins: libVelMSS.so, registered as "MSSQL" for Microsoft
// SQL Server (and, through a preferred ODBC driver, SQLite and PostgreSQL), and
// libVelODB.so, registered as "ODBC" for any ODBC data source. Every difference
// between them lives in this one table; code asks the table, never the build.
// build_variant() is the table of the library being built (build_variant.cc, the only
// file compiled differently for the two builds); the tests use both tables directly.
#pragma once
#include <cstdint>

namespace vel::sql {

struct Variant {
  const char* name;          // driver name: registration, trace, settings section
  const char* description;   // shown to users
  const char* companion;     // companion extension library (published only)
  const char* setup;         // companion setup library (published only)
  // Owner string: "server,database,user,password,extra" (false) or
  // "dsn,user,password,extra" (true).
  bool dsn_owner;
  // The ODBC driver is chosen from the installed drivers (SQLDrivers, the settings
  // file's "DLL" entry and the built-in names) and tried in order; otherwise the
  // data source names the driver and one attempt is made.
  bool chooses_driver;
  // One retry of the login when it fails with IM004 or IM006.
  bool login_retry;
  bool trusted_connection;     // TRUSTEDCONNECTION (integrated security)
  bool stored_procedures;      // SAVESTOREDPROCEDURES (connect option 1202)
  bool hints;                  // HINT switches are written into SELECTs
  bool time_precision_switch;  // TIMEPRECISION overrides the server's precision
  // SQL that reads an identity value when no AUTOINC switch names one; null: ADD on a
  // table with auto-increment columns fails with 80.
  const char* default_identity_sql;
  const char* concat_operator;  // string concatenation in view filters
  const char* power_operator;   // exponentiation in view filters; null: not sent
  // After the first connection the trace names the back end ("Known Backend
  // Detected: ...") and the statements allowed per connection.
  bool backend_trace;
};

const Variant& mssql_variant();
const Variant& odbc_variant();
// The table of the library being built.
const Variant& build_variant();

}  // namespace vel::sql
