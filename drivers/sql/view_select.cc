/*
 * Assembles the SQL text of a planned view from a ViewSelect. body() writes the column list and
 * FROM, ANDs the FROM-clause conditions, the filter and the position condition after WHERE, then
 * adds GROUP BY and HAVING. The row query appends ORDER BY; the count query leaves it out.
 */
#include "drivers/sql/view_select.h"

namespace vel::sql {
namespace {

// Leading blanks are stripped and empty conditions skipped, so only the first non-empty condition
// gets " WHERE ".
void add_condition(std::string* out, bool* any, std::string_view condition) {
  while (!condition.empty() && condition.front() == ' ') condition.remove_prefix(1);
  if (condition.empty()) return;
  *out += *any ? " AND " : " WHERE ";
  *out += condition;
  *any = true;
}

std::string body(const ViewSelect& s, std::string_view columns) {
  std::string out = "SELECT ";
  out += columns;
  out += " FROM";
  out += s.from.text;
  bool any = false;
  for (const std::string& w : s.from.where) add_condition(&out, &any, w);
  add_condition(&out, &any, s.filter);
  add_condition(&out, &any, s.position);
  if (!s.group_by.empty()) {
    out += " GROUP BY ";
    out += s.group_by;
    if (!s.having.empty()) {
      out += " HAVING ";
      out += s.having;
    }
  }
  return out;
}

}  // namespace

std::string assemble_view_select(const ViewSelect& s) {
  std::string out = body(s, s.columns);
  if (!s.order_by.empty()) {
    out += " ORDER BY ";
    out += s.order_by;
  }
  return out;
}

std::string assemble_view_count(const ViewSelect& s) {
  if (s.group_by.empty()) return body(s, "COUNT(*)");
  // A grouped view is counted by group: its full grouped SELECT is wrapped as derived table X, and
  // COUNT(*) counts its rows.
  return "SELECT COUNT(*) FROM (" + body(s, s.columns) + ") X";
}

}  // namespace vel::sql
