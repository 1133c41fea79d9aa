// LOGOUT, COMMIT and ROLLBACK, and the file's membership in the runtime's transaction.
//
// A transaction lives on connections: LOGOUT (22) sets the file's connection to the
// in-transaction isolation (default serializable) and switches auto-commit off; every
// file that shares the connection writes inside it. COMMIT (8) and ROLLBACK (40) end
// the transaction on every connection of the file's database that the calling thread
// put into one ("Committing", "Rolling back"), then restore the normal isolation and
// auto-commit. When the back end closes cursors at commit or rollback, the walks on
// those connections go on by a new statement from their current rows (sql_file.h).
// A back end without transactions makes all three succeed without doing anything.
//
// The runtime sends COMMIT and ROLLBACK to the files its LOGOUT named. A file that
// writes on a connection inside the calling thread's transaction without having been
// named is added to it (Vel$addLogoutFile), so that the runtime's COMMIT or ROLLBACK
// reaches it as well; property 29441 adds (value >= 0) or removes (< 0) a file by hand.
// Transactions belong to the thread that started them: a COMMIT on one thread never
// ends a transaction that another thread started on another connection.
#pragma once
#include <string_view>

namespace vel::sql {

class SqlFile;

int op_logout(SqlFile& f);                      // 22
int op_end_transaction(SqlFile& f, bool commit);  // 8 COMMIT, 40 ROLLBACK
// Property 29441.
int set_logout_member(SqlFile& f, std::string_view value);
// Called before each write: joins the file to the running transaction of its
// connection (see above).
void note_write(SqlFile& f);

}  // namespace vel::sql
