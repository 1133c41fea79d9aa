// Assembling a view's SELECT from its parts.
//
//   "SELECT " columns " FROM" from-clause
//   then the conditions, the first after " WHERE ", the others after " AND ": the join
//   conditions of the FROM clause, the filter, the position condition of a walk;
//   " GROUP BY " the grouping text; " HAVING " the HAVING text (when set);
//   " ORDER BY " the order list.
// Each condition is written as given; a position condition (which the continuation
// templates begin with a blank) loses its leading blanks.
#pragma once
#include <string>
#include <vector>

#include "drivers/sql/view_from.h"

namespace vel::sql {

struct ViewSelect {
  std::string columns;
  FromClause from;
  std::string filter;
  std::string position;
  std::string group_by;
  std::string having;
  std::string order_by;
};

std::string assemble_view_select(const ViewSelect& s);

// "SELECT COUNT(*) FROM" ... with the same FROM clause and conditions, no order (a
// grouped view counts its groups through a derived table).
std::string assemble_view_count(const ViewSelect& s);

}  // namespace vel::sql
