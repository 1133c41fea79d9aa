// Session temporary tables: table names that begin with "#".
//
// The application names its per-run work tables "#zzz_tmp_vurek" and the like: on SQL
// Server such a table belongs to the connection that made it and disappears with it.
// SQLite and PostgreSQL have no such names, but they have temporary tables private to
// their connection. There the driver makes a "#" table a temporary table under a name
// those back ends take unquoted: each leading "#" becomes a prefix, "#X" -> "T_X",
// "##X" -> "TT_X". The mapping is fixed (no per-connection state), so every place that
// sends a name maps it the same way:
//   - the file's table name (every generated statement of the file);
//   - CREATE, which makes it "CREATE TEMPORARY TABLE";
//   - REMOVE ("DROP TABLE T_X": the temporary table hides a permanent one of the same
//     name for its own connection only);
//   - custom SQL and SEND texts, where every "#name" outside quotes is replaced
//     ("INSERT INTO #X SELECT ..." reaches the server as "INSERT INTO T_X SELECT ...").
// Like SQL Server's, such a table is seen only through the connection that created
// it; the file that created it keeps that connection (sql_file.h) until REMOVE.
// On SQL Server (and Sybase) names are sent as they stand.
#pragma once
#include <string>
#include <string_view>

#include "drivers/sql/backend.h"

namespace vel::sql {

// True for a name that begins with "#".
bool is_session_temp_name(std::string_view name);
// True when the back end knows "#" names itself.
bool native_session_temp(Backend backend);
// "#X" -> "T_X", "##X" -> "TT_X"; other names unchanged.
std::string mapped_temp_name(std::string_view name);
// The statement with every "#name" outside quoted text mapped; unchanged on back ends
// that know "#" names.
std::string rewrite_temp_names(std::string_view sql, Backend backend);

}  // namespace vel::sql
