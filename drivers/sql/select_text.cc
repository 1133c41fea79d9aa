/*
 * Builds SELECT statement text by plain concatenation of pieces the callers supply, and rewrites a
 * statement so that it carries an optimizer hint in the form each back end expects.
 */
#include "drivers/sql/select_text.h"

#include "runtime/core/text.h"

namespace vel::sql {
namespace {

// Skips leading spaces, then compares only as many characters as the word has, so the character
// that follows the word is not examined.
bool begins_word(std::string_view text, std::string_view word) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text.size() >= word.size() && compare_text(text.substr(0, word.size()), word, true) == 0;
}

}  // namespace

std::string assemble_select(const SelectSpec& s) {
  std::string out;
  out.reserve(64 + s.columns.size() + s.table.size() + s.position.size() + s.filter.size() +
              s.extra_where.size() + s.order_by.size());
  out += "SELECT ";
  out += s.columns;
  out += " FROM ";
  out += s.table;
  out += " ";
  // The position text is appended straight after "WHERE" with no space between, so it must bring
  // its own. Example: columns "a,b", table "t", filter "x=1" and order "a" give "SELECT a,b FROM t
  // WHERE (x=1 ) ORDER BY a".
  const bool any = !s.position.empty() || !s.filter.empty() || !s.extra_where.empty();
  if (any) out += "WHERE";
  out += s.position;
  if (!s.filter.empty()) {
    out += s.position.empty() ? " (" : " AND (";
    out += s.filter;
    out += " )";
  }
  if (!s.extra_where.empty()) {
    // Extra text that stands alone is not wrapped in parentheses; next to other conditions it is.
    if (s.position.empty() && s.filter.empty()) {
      out += " ";
      out += s.extra_where;
    } else {
      out += " AND (";
      out += s.extra_where;
      out += " )";
    }
  }
  if (!s.order_by.empty()) {
    out += " ORDER BY ";
    out += s.order_by;
  }
  return out;
}

std::string position_condition(std::string_view continuation, std::string_view exclusion) {
  std::string out(continuation);
  if (exclusion.empty()) return out;
  if (out.empty() && exclusion.substr(0, 5) == " AND ") exclusion.remove_prefix(5);
  out += exclusion;
  return out;
}

std::string assemble_get(std::string_view columns, std::string_view table,
                         std::string_view equality) {
  std::string out = "SELECT ";
  out += columns;
  out += " FROM ";
  out += table;
  out += " WHERE";
  out += equality;
  return out;
}

std::string count_key_statement(std::string_view column_list, size_t components,
                                std::string_view table) {
  std::string out;
  // A list of zero components also takes the one-column form.
  if (components <= 1) {
    out = "SELECT COUNT ( DISTINCT ";
    out += column_list;
    out += " ) FROM ";
    out += table;
    return out;
  }
  out = "SELECT COUNT(*) FROM (SELECT DISTINCT ";
  out += column_list;
  out += " FROM ";
  out += table;
  out += ") X";
  return out;
}

std::string place_hint(std::string statement, std::string_view hint, Backend backend) {
  if (hint.empty()) return statement;
  constexpr std::string_view kSelect = "SELECT ";
  if (backend == Backend::Oracle || backend == Backend::Oracle8) {
    // Both the Oracle and the TOP placement need the statement to begin exactly with "SELECT ";
    // otherwise it comes back unchanged.
    if (statement.compare(0, kSelect.size(), kSelect) != 0) return statement;
    return "SELECT /*+ " + std::string(hint) + " */ " + statement.substr(kSelect.size());
  }
  if (!is_mssql(backend)) return statement;
  if (begins_word(hint, "TOP")) {
    if (statement.compare(0, kSelect.size(), kSelect) != 0) return statement;
    return "SELECT " + std::string(hint) + " " + statement.substr(kSelect.size());
  }
  if (begins_word(hint, "OPTION")) return statement + " " + std::string(hint);
  // A table hint goes before whichever of "WHERE " and "ORDER " appears first. Example: "SELECT a
  // FROM t WHERE x=1" with hint NOLOCK becomes "SELECT a FROM t  WITH (NOLOCK) WHERE x=1".
  size_t cut = statement.find("WHERE ");
  const size_t order = statement.find("ORDER ");
  if (cut == std::string::npos || (order != std::string::npos && order < cut)) cut = order;
  if (cut == std::string::npos) cut = statement.size();
  statement.insert(cut, " WITH (" + std::string(hint) + ") ");
  return statement;
}

}  // namespace vel::sql
