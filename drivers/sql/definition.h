// Table definition: CREATE, REMOVE and BUILD.
//
// CREATE (10): "CREATE TABLE t (" each column with its server type (type_info.h), " NOT
// NULL" after the columns of keys when the server has non-nullable columns (not on
// Pervasive.SQL; not for optional keys, which exist to hold empty values), then
// "PRIMARY KEY (...)" for the primary key and "UNIQUE (...)" for the other keys without
// duplicates (not optional) (on Pervasive.SQL only the identifying key), ")". Each key with duplicates
// then gets its index, and each optional key one that is unique among the rows that
// have values for it (a partial index on SQLite and PostgreSQL: two empty values are
// no duplicate). Index keys are left to BUILD. A session table ("#" name, temp_tables.h) is made
// "CREATE TEMPORARY TABLE" where the back end needs that, and the file keeps its
// connection until REMOVE.
// REMOVE (37): "DROP TABLE t"; a file without a name gives 45.
// BUILD (3 every key, 6 one key, 5 a dynamic index from a components string such as
// "+WLK:NAME,-WLK:DAY"): "CREATE [UNIQUE ]INDEX name ON t (a ,b DESC )" per key (index
// names: write_text.h). An index that exists already is dropped ("DROP INDEX") and
// made again. A components string that is empty or names no field gives 76, a GROUP
// field the key error "GROUP is not a valid key component"; the dynamic index then
// has those components, also for reading in its order.
// All three work on a closed file too (they connect for the statement).
#pragma once
#include <string_view>
#include <vector>

#include "drivers/common/drv.h"

namespace vel::sql {

class SqlFile;

int op_create(SqlFile& f);
int op_remove(SqlFile& f);
int op_build(SqlFile& f, int op, Drv_ARG* arg, std::string_view components);

// Parses a components string against the file's fields: "+PRE:FIELD" (ascending, the
// default) or "-PRE:FIELD", separated by ","; a field may be named with or without its
// prefix, in any case. 0 and the fields (0-based indexes, with *descending), 76 for an
// empty or unknown part, or 38 for a GROUP field (*bad: its 1-based place).
int parse_components(const Drv_FCB* fcb, std::string_view text, std::vector<int>* fields,
                     std::vector<bool>* descending, int* bad);

}  // namespace vel::sql
