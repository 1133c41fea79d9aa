// What the write path keeps per file: its statements, the INSERT built once and its
// value arrays, the columns the server fills, and the file's transaction flag.
#pragma once
#include <string>
#include <vector>

#include "drivers/sql/binding.h"
#include "drivers/sql/columns.h"
#include "drivers/sql/statement.h"

namespace vel::sql {

// The INSERT of a file, built at its first ADD and executed again for every row. Its
// values are bound once, column-wise, from `values`: one row for ordinary ADDs, the
// array size for array insert (property 29506), where ADD only copies the row into
// the next free place and the rows go to the server as one execution.
struct InsertPlan {
  bool built = false;
  std::string sql;
  std::vector<std::string> names;    // the INSERT's column names and value markers
  std::vector<std::string> markers;
  // The rows of an array insert go as one statement that lists them all ("VALUES
  // (?,?),(?,?),..."), where the server would run an execution per parameter set
  // (PostgreSQL).
  bool multi_row = false;
  std::vector<int> columns;    // the file's column indexes, in INSERT order
  std::vector<Column> shapes;  // their descriptions, in the same order
  RowBuffer values;
  int rows = 1;                // rows `values` holds
  int pending = 0;             // rows copied and not yet sent
};

struct WriteState {
  Statement insert;
  Statement update;
  Statement remove;
  InsertPlan plan;
  // Fields the server fills (auto-increment): 0-based field indexes, in the order the
  // identity statement's result columns go to them.
  std::vector<int> auto_fields;
  // The table has such columns and the server is to say which (property 29274 with
  // 0, or operation 88 with 29274); asked at the first ADD.
  bool auto_from_server = false;
  bool auto_asked = false;
  bool in_transaction = false;  // LOGOUT ran on the file and no COMMIT or ROLLBACK yet

  // Whether the table has auto-increment handling at all.
  bool has_auto() const { return !auto_fields.empty() || auto_from_server; }
  // Forgets the INSERT (the columns it leaves out changed, or the file reopened).
  void forget_insert() {
    plan.built = false;
    plan.pending = 0;
  }
};

}  // namespace vel::sql
