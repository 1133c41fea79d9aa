// PUT, DELETE, EMPTY and DUPLICATE.
//
// PUT and DELETE act on the row last read or written (the read copy, ReadState::
// current) and find it on the server by its identifying key (the primary key, else
// the first key without duplicates; NOPRIMARY and USEPRIMARY choose) with the values
// of the read copy, so that a PUT may change the key itself:
//   PUT     nothing changed (record and NULL indicators equal the read copy): no
//           statement. Under WATCH the row is read again first and compared with the
//           read copy (the fields marked "WATCH" when there are any): a difference is
//           89 and nothing is written. Then "UPDATE t SET a = ?, b = NULL WHERE"
//           with the changed, updatable columns only; the record becomes the read copy.
//   DELETE  "DELETE FROM t WHERE" ...; the key fields of the record are cleared and
//           the file has no current row (PUT and DELETE then give 33).
// Without an identifying key both give 80, without a current row 33. A row the
// statement does not find (deleted, or its key changed by someone else) gives 35: the
// change was not made. A unique key value that exists already gives 40 (server_states.h)
// and writes nothing.
//   EMPTY      "DELETE FROM t".
//   DUPLICATE  over every key without duplicates (12) or one key (57): the key's
//              equality SELECT with the record's values; value 1 when a row has them.
//              An optional key whose fields are all empty has no duplicate, and
//              neither has a key whose values equal the read copy's (the row being
//              changed). The record is not touched.
#pragma once
#include "drivers/common/drv.h"

namespace vel::sql {

class SqlFile;

int op_put(SqlFile& f);                                 // 30
int op_delete(SqlFile& f);                              // 11
int op_empty(SqlFile& f);                               // 13
int op_duplicate(SqlFile& f, int op, Drv_ARG* arg);     // 12, 57

}  // namespace vel::sql
