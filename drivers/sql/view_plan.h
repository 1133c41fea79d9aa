// A view planned for the server: its tables, the SELECT without its position
// condition, and the order the rows come in.
//
// The plan is made when the view is opened (and again when its filter or order
// changes). It says why a view cannot be served by one SELECT, so that the view goes
// to the runtime's generic view engine instead:
//   Drivers    a table of the view uses another file driver;
//   Databases  the tables are in different databases (owner strings);
//   Joins      the join syntax has no writer (NONE, FIRSTSQL), a join condition has no
//              SQL form, an outer join under the INNER syntax (its emulation in the
//              WHERE clause repeats rows), an inner join below an outer join in a
//              syntax that cannot nest it, a table joined to a joined table with
//              NESTING=FALSE, a table's WHERE switch in a join, a table twice on a
//              server without correlation names;
//   Filter     the filter has no SQL form (view_filter.h);
//   Order      an order field is no column, or the order ignores case and the
//              server's case rules are not the runtime's.
//
// Rows come in the view's order, then in the order the runtime's engine gives rows
// that tie: the primary table's primary order, then each joined table's rows in its
// join key's order (table order for a join by condition), each table's identifying
// key last, so that every row has a place of its own. These order components are what
// a walk continues from (the continuation conditions of templates.h) and what a
// position string holds. A component that may be NULL (a column of an outer-joined
// table, a nullable column) is ordered as COALESCE(col, 0) or COALESCE(col, ''): the
// runtime's engine sees NULL as the cleared value and sorts it so, and the walk's
// conditions then meet no NULL. Such a DATE or TIME column (no cleared value on the
// server) has no SQL form.
//
// Columns: every column of every table, each table's in record order, qualified by the
// table's correlation name (its label prefix, when the server takes correlation names)
// or by its name.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/common/drv.h"
#include "drivers/sql/columns.h"
#include "drivers/sql/templates.h"
#include "drivers/sql/variant.h"
#include "drivers/sql/view_select.h"

namespace vel::sql {

class SqlFile;

enum class PlanFailure : uint8_t { None, NotOpen, Drivers, Databases, Joins, Filter, Order };

struct ViewTable {
  SqlFile* file = nullptr;
  std::string qualifier;      // correlation name or table name, before "." in columns
  int parent = -1;
  bool inner = false;
  bool may_be_absent = false; // outer-joined, or below an outer join: its row may be none
  size_t first_column = 0;    // its first column in ViewPlan::columns
};

// One component of the rows' order.
struct ViewOrderPart {
  int table = 0;
  int column = 0;             // index into the table's columns
  bool descending = false;
  bool no_case = false;       // compared in upper case
  bool coalesced = false;     // may be NULL: ordered by its cleared value instead
};

struct ViewPlan {
  std::vector<ViewTable> tables;
  std::vector<Column> columns;        // every table's columns, bound in this order
  std::vector<int> column_table;      // the table of each column
  ViewSelect select;                  // order_by and position left empty
  std::vector<ViewOrderPart> order;
  KeyTemplate order_template;         // over the order components' SQL expressions
  uint32_t signature = 0;             // identifies the order in position strings
  bool grouped = false;
};

// Plans the view of `vcb` for this driver build. 0 with the plan, or: a failure kind
// (*failure) with *why set and 0 returned for the kinds that go to the runtime's
// engine; 37 (with *failure NotOpen and the file error set) when a table of this
// driver is not open.
int plan_view(const Vel_VCBBLK& vcb, const Variant& variant, ViewPlan* plan, PlanFailure* failure,
              std::string* why);

// The SQL file of a control block when it belongs to this driver build and is
// activated; null otherwise.
SqlFile* sql_file_of(Drv_FCB* fcb, const Variant& variant);

}  // namespace vel::sql
