/*
 * Holds the two fixed driver tables. Each function returns a reference to one function-local
 * constexpr Variant, so every call gives the same object for the life of the program. A null
 * power_operator means exponentiation is never sent to the server. A null default_identity_sql
 * means ADD fails with 80 on auto-increment tables unless an AUTOINC switch names the SQL.
 */
#include "drivers/sql/variant.h"

namespace vel::sql {

const Variant& mssql_variant() {
  static constexpr Variant v{
      .name = "MSSQL",
      .description = "Microsoft SQL",
      .companion = "VelMSSX.DLL",
      .setup = "VelMSSS.DLL",
      .dsn_owner = false,
      .chooses_driver = true,
      .login_retry = false,
      .trusted_connection = true,
      .stored_procedures = true,
      .hints = true,
      .time_precision_switch = false,
      .default_identity_sql = "SELECT @@identity",
      .concat_operator = " + ",
      .power_operator = " ^ ",
      .backend_trace = false,
  };
  return v;
}

const Variant& odbc_variant() {
  static constexpr Variant v{
      .name = "ODBC",
      .description = "ODBC",
      .companion = "VelODBX.DLL",
      .setup = "VelODBCS.DLL",
      .dsn_owner = true,
      .chooses_driver = false,
      .login_retry = true,
      .trusted_connection = false,
      .stored_procedures = false,
      .hints = false,
      .time_precision_switch = true,
      .default_identity_sql = nullptr,
      .concat_operator = " || ",
      .power_operator = nullptr,
      .backend_trace = true,
  };
  return v;
}

}  // namespace vel::sql
