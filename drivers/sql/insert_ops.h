// ADD and APPEND, and array insert.
//
// The INSERT of a file is built at its first ADD, "INSERT INTO t (a,b) VALUES (?,?)"
// over the insertable columns (not READONLY unless WRITABLE, not filled by the server
// unless PREAUTOINC fetched their values), prepared once and executed again for each
// row with the record's values. With auto-increment columns (auto_increment.h) the
// identity statement runs after the INSERT (before it with PREAUTOINC; appended to it
// as a batch with AUTOINCUSESSCOPEIDENTITY) and its values go into the record. After
// success the row becomes the read copy, so that a following PUT compares against
// what was inserted.
//
// Array insert (property 29506 = n > 0): ADD only copies the row into the next place
// of the value arrays; the rows go to the server as one execution when the arrays are
// full (with parameter arrays; on PostgreSQL, which would run one execution per row of
// them, as one INSERT that lists every row: "VALUES (?,?),(?,?),..."), and before any other operation than ADD, APPEND, NAME, SEND and 69 to 72
// (flush_pending). Identities are not read for rows sent that way. Outside a
// transaction the rows of one execution go in a short transaction of their own (all
// or none; one commit, not one per row). When the execution fails, its error is the
// result of the operation that sent it, and the rows are no longer pending (inside
// the program's transaction, its ROLLBACK undoes those that went in).
#pragma once

namespace vel::sql {

class SqlFile;

int op_add(SqlFile& f);                  // 1 ADD, 4 APPEND
// Sends the rows waiting for array insert; 0 when there are none.
int flush_pending(SqlFile& f);
bool has_pending(SqlFile& f);
// True for the operations that leave the pending rows waiting.
bool keeps_pending(int op);
// Property 29506: the rows of one array insert (0 ends array insert); pending rows are
// sent first.
int set_array_size(SqlFile& f, int rows);
// Marks fields whose NULL indicator says NULL but which hold a value again as not
// NULL (before a write).
void mark_filled_not_null(SqlFile& f);
// The record becomes the read copy (after ADD and PUT).
void adopt_record(SqlFile& f);

}  // namespace vel::sql
