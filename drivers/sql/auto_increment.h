// Columns the server fills (auto-increment, identity) and reading the values it gave.
//
// A program marks them with property 29274: written with a field's number it marks
// that field (repeat for several, in the order the identity statement returns them);
// written with 0, or operation 88 with 29274, it says only that the table has such
// columns, and the first ADD asks the server which they are ("Getting Auto-increment
// state", over "SELECT ... WHERE 0 = 1"). Marked columns are left out of the INSERT
// (the server fills them) unless PREAUTOINC fetches their values first.
//
// The identity statement: the AUTOINC switch's text; else "SELECT SCOPE_IDENTITY( )"
// with AUTOINCUSESSCOPEIDENTITY; else the build's default. The SQL Server build's
// default "SELECT @@identity" is SQL Server's own; on SQLite it is
// "SELECT last_insert_rowid()" and on PostgreSQL "SELECT lastval()", so that the same
// program reads identities on every back end. The generic build has no default: a
// table with such columns and no AUTOINC switch cannot ADD (80, before any INSERT).
#pragma once
#include <string>

namespace vel::sql {

class SqlFile;
class Statement;

// Property 29274 (and 88 with 29274): `field` is 1-based, 0 asks the server.
// 0, or 78 for a number that names no field.
int mark_auto_field(SqlFile& f, int field);
// Asks the server once when the table was marked with 0. 0 or an error number.
int settle_auto_columns(SqlFile& f);
// True when the file's column (index into its columns) is filled by the server.
bool is_auto_column(SqlFile& f, int column);
// The identity statement; "" when the build has none for this file.
std::string identity_sql(SqlFile& f);
// Reads the first row of `st`'s open result into the auto-increment fields, in order,
// and closes it. 0, 80 when there is no such field, or an error number.
int fetch_identity(SqlFile& f, Statement& st);
// Runs the identity statement on the auxiliary statement and reads its row.
int run_identity(SqlFile& f);

}  // namespace vel::sql
