// A view's filter (or a join condition the program wrote) as a SQL condition.
//
// The runtime's generic view engine evaluates the filter itself, row by row, with the
// rules of runtime/core/expr_value.h; a view served on the server must give the very
// same rows. So an expression is written only when the server's SQL means what the
// runtime computes, and otherwise it has no SQL form and the view goes to the
// runtime's engine (the caller traces why). What is written:
//
//   - comparisons of numbers with numbers and texts with texts; texts compare
//     blank-padded in the runtime, so text constants lose their trailing blanks (the
//     server holds texts clipped, CLIPSTRINGS; without it text columns are RTRIMmed);
//   - AND, OR, NOT, and a number or text used as a condition ("x <> 0", non-blank);
//   - + - * of numbers, % of integers by a constant, / by a non-zero constant (as
//     "1.0 * a / K", so that integers are not divided as integers), the power and the
//     concatenation of the dialect (view_dialect.h);
//   - UPPER, LOWER (when the server's case rules are the runtime's), CLIP, SUB and
//     LEFT with constant positions, INSTRING of a constant needle from position 1,
//     ABS, INT of an integer; DATE(...) of constants and TODAY() become day numbers;
//   - names bound by the program (BIND) become literals of their value when the
//     statement is built; string literals are quoted with their quotes doubled;
//   - a DATE column compared with a day number: "{d 'yyyy-mm-dd'}".
// Everything made only of constants is computed here with the runtime's own rules.
//
// NULLs: the runtime sees a column that is NULL on the server (an outer-joined table
// without a row, a nullable column) as its cleared value, 0 or blanks. Such columns
// are written COALESCE(col, 0) or COALESCE(col, ''), except where a NULL gives the
// runtime's answer anyway: a comparison with a constant that the cleared value fails,
// not under NOT (so that indexes on such columns stay usable).
#pragma once
#include <functional>
#include <string>

#include "drivers/sql/view_dialect.h"
#include "runtime/core/expr_tree.h"
#include "runtime/core/types.h"

namespace vel::sql {

// How a field named in an expression is written.
struct SqlField {
  std::string sql;          // the qualified column ("NOTP.DATUM")
  Type type = Type::Long;
  bool nullable = false;    // may be NULL in the rows of the view
  bool clipped = true;      // texts are stored without trailing blanks (CLIPSTRINGS)
};

// Finds the column of a Field node of `e`; false when the field has none (a GROUP, a
// field declared over another, a field of no table of the view).
using SqlFieldLookup = std::function<bool(const Expr& e, Expr::NodeId id, SqlField* out)>;

// Writes `e` as a SQL condition into *out. False when it has no SQL form; *why then
// names what ("the function UPPER", "a comparison of a number with a text", ...).
bool expr_to_sql(const Expr& e, const ViewDialect& d, const SqlFieldLookup& lookup,
                 std::string* out, std::string* why);

}  // namespace vel::sql
