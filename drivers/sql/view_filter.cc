/*
 * Turns a compiled filter expression into an SQL predicate, or refuses with a reason whenever the
 * server could judge a row differently from the runtime. Writer walks the tree recursively.
 * predicate handles AND, OR, NOT and truth tests; compare handles comparisons; value turns
 * operands into Pieces. A Piece carries its SQL text and kind and, for constants, the value
 * itself, so constant sub-expressions are folded with the runtime's own arithmetic and text
 * functions. Columns pass through use(), which removes blank padding and replaces NULL with the
 * cleared value, unless null_is_false shows that NULL already makes the comparison false. The
 * first failure's reason is kept and returned by expr_to_sql.
 */
#include "drivers/sql/view_filter.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <span>

#include "drivers/sql/convert.h"
#include "runtime/core/date.h"
#include "runtime/core/decimal.h"
#include "runtime/core/expr_value.h"
#include "runtime/core/text.h"
#include "runtime/core/value.h"

namespace vel::sql {
namespace {

using NodeId = Expr::NodeId;

// Date is only ever a DATE column; date constants from DATE() and TODAY are Num day numbers.
enum class Kind : uint8_t { Num, Text, Date };

// One written operand.
struct Piece {
  Kind kind = Kind::Num;
  std::string sql;
  // The value is known here, so num or text holds it and operations on it are folded instead of
  // written as SQL.
  bool constant = false;
  Decimal num;            // a Num constant
  std::string text;       // a Text constant
  // Decides whether MOD and INT may be written for the operand.
  bool integer = false;   // Num: an integer value or column
  bool exact = true;      // Text: the runtime's value has no padding the server lacks
  bool column = false;    // a bare column
  SqlField field;         // when column
};

// Only these types mark a numeric column as integer.
bool integer_type(Type t) {
  switch (t) {
    case Type::Byte: case Type::Short: case Type::UShort: case Type::Long: case Type::ULong:
      return true;
    default:
      return false;
  }
}

std::string_view clip_text(std::string_view t) { return clip(t); }

// A constant counts as integer only when its decimal scale is 0.
Piece num_constant(const Decimal& d) {
  Piece p;
  p.kind = Kind::Num;
  p.constant = true;
  p.num = d;
  p.integer = d.scale() == 0;
  p.sql = d.to_string();
  return p;
}

// sql quotes the text with its blanks; compare writes a clipped copy in its place.
Piece text_constant(std::string t) {
  Piece p;
  p.kind = Kind::Text;
  p.constant = true;
  p.sql = quote_literal(t);
  p.text = std::move(t);
  return p;
}

Value value_of(const Piece& p) { return p.kind == Kind::Text ? Value::of(p.text) : Value::of(p.num); }

// Maps a three-way result to the operator, with any operator besides Eq to Le taken as Ge; e.g. Le
// with c = 0 holds and Ne with c = 0 does not.
bool holds(Op op, int c) {
  switch (op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Gt: return c > 0;
    case Op::Le: return c <= 0;
    default: return c >= 0;
  }
}

// Holds references to the expression, dialect and lookup, so all three must outlive it; scratch_
// backs the runtime's text and compare helpers.
class Writer {
 public:
  Writer(const Expr& e, const ViewDialect& d, const SqlFieldLookup& lookup)
      : e_(e), d_(d), lookup_(lookup) {}

  bool predicate(NodeId id, bool positive, std::string* out);
  const std::string& why() const { return why_; }

 private:
  bool fail(std::string why) {
    // Only the first reason is kept, which is the innermost check that stopped the walk, since
    // callers pass false upward.
    if (why_.empty()) why_ = std::move(why);
    return false;
  }
  bool value(NodeId id, Piece* out);
  bool field(NodeId id, Piece* out);
  bool call(NodeId id, Piece* out);
  bool change_case(Func f, NodeId arg, Piece* out);
  bool clip_call(NodeId arg, Piece* out);
  bool sub_call(std::span<const NodeId> args, Piece* out);
  bool left_call(std::span<const NodeId> args, Piece* out);
  bool instring_call(std::span<const NodeId> args, Piece* out);
  bool date_call(std::span<const NodeId> args, Piece* out);
  bool number_call(Func f, NodeId arg, Piece* out);
  bool arithmetic(NodeId id, Piece* out);
  bool concat(NodeId id, Piece* out);
  bool compare(NodeId id, bool positive, std::string* out);
  bool compare_dates(Op op, Piece& a, Piece& b, bool positive, std::string* out);
  bool text_arg(NodeId id, const char* func, Piece* out);
  bool positive_int(NodeId id, const char* func, long* out);
  // The operand in a value context: a nullable column gets its cleared value.
  bool use(const Piece& p, std::string* out);
  // A bare column compared with a constant: can NULL stand for the cleared value?
  bool null_is_false(Op op, const Piece& col, const Piece& other, bool col_left) const;
  std::string fn(const char* escaped, const char* plain, std::string_view args) const;
  std::string rtrim(std::string_view x) const { return fn("RTRIM", "RTRIM", x); }

  const Expr& e_;
  const ViewDialect& d_;
  const SqlFieldLookup& lookup_;
  std::string why_;
  Scratch scratch_;
};

// With escapes, fn("UCASE", "UPPER", "x") gives "{fn UCASE(x)}"; without them it gives "UPPER(x)".
std::string Writer::fn(const char* escaped, const char* plain, std::string_view args) const {
  std::string out = d_.fn_escapes ? "{fn " + std::string(escaped) + "(" : std::string(plain) + "(";
  out += args;
  out += d_.fn_escapes ? ")}" : ")";
  return out;
}

// Non-columns are written as they are. An unclipped text column becomes RTRIM(col), and a nullable
// one becomes COALESCE(RTRIM(col), ''). A nullable number becomes COALESCE(col, 0), and a nullable
// DATE column is refused for want of a cleared value.
bool Writer::use(const Piece& p, std::string* out) {
  if (!p.column) {
    *out = p.sql;
    return true;
  }
  std::string col = p.field.sql;
  if (p.kind == Kind::Text && !p.field.clipped) col = rtrim(col);
  if (!p.field.nullable) {
    *out = col;
    return true;
  }
  switch (p.kind) {
    case Kind::Num: *out = "COALESCE(" + col + ", 0)"; return true;
    case Kind::Text: *out = "COALESCE(" + col + ", '')"; return true;
    default: return fail("a DATE column that may be NULL");
  }
}

bool Writer::field(NodeId id, Piece* out) {
  SqlField f;
  // A column the lookup cannot map has no SQL name, so the whole filter is refused.
  if (!lookup_(e_, id, &f)) return fail("the field " + std::string(e_.name(id)));
  Piece p;
  p.column = true;
  p.field = f;
  p.sql = f.sql;
  switch (f.type) {
    case Type::String: case Type::AString:
      p.kind = Kind::Text;
      p.exact = false;  // blank padded in the runtime
      break;
    case Type::CString: case Type::PString:
      p.kind = Kind::Text;
      break;
    case Type::Date:
      p.kind = Kind::Date;
      break;
    // These types have no comparable SQL form in this writer, so a filter using them is refused.
    case Type::Time: case Type::Group: case Type::Memo: case Type::Blob:
      return fail("the field " + std::string(e_.name(id)));
    default:
      p.kind = Kind::Num;
      p.integer = integer_type(f.type);
      break;
  }
  *out = std::move(p);
  return true;
}

bool Writer::value(NodeId id, Piece* out) {
  const Node& n = e_.node(id);
  switch (n.op) {
    case Op::Number: *out = num_constant(e_.number(id)); return true;
    case Op::String: *out = text_constant(std::string(e_.string(id))); return true;
    case Op::Field: return field(id, out);
    // The field's current value is read at this point and written as a constant, so later changes
    // to it need a new plan.
    case Op::Bound: {
      const Value v = load_value(e_.field_ref(id));
      *out = v.kind == ValueKind::Text ? text_constant(std::string(v.text)) : num_constant(v.number);
      return true;
    }
    case Op::Call: return call(id, out);
    case Op::Neg: {
      Piece a;
      if (!value(e_.children(id)[0], &a)) return false;
      if (a.kind != Kind::Num) return fail("a minus before a text or a date");
      // A negated constant folds, e.g. -(5) becomes the constant -5.
      if (a.constant) {
        *out = num_constant(a.num.negated());
        return true;
      }
      std::string x;
      if (!use(a, &x)) return false;
      out->kind = Kind::Num;
      out->integer = a.integer;
      out->sql = "(- " + x + ")";
      return true;
    }
    case Op::Concat: return concat(id, out);
    default:
      if (is_arithmetic(n.op)) return arithmetic(id, out);
      return fail("a condition used as a value");
  }
}

bool Writer::arithmetic(NodeId id, Piece* out) {
  const Op op = e_.node(id).op;
  const auto kids = e_.children(id);
  Piece a, b;
  // Both operands are converted first; any failure inside them ends the call.
  if (!value(kids[0], &a) || !value(kids[1], &b)) return false;
  if (a.kind != Kind::Num || b.kind != Kind::Num)
    return fail(std::string("the operator ") + op_symbol(op) + " with a text or a date");
  // Two constants are folded by the runtime's own arithmetic, and an arithmetic status other than
  // Ok refuses the filter.
  if (a.constant && b.constant) {
    EvalStatus status = EvalStatus::Ok;
    const Decimal r = vel::arithmetic(op, a.num, b.num, &status);
    if (status != EvalStatus::Ok) return fail(std::string("the operator ") + op_symbol(op));
    *out = num_constant(r);
    return true;
  }
  std::string x, y;
  if (!use(a, &x) || !use(b, &y)) return false;
  Piece p;
  p.kind = Kind::Num;
  switch (op) {
    case Op::Add: case Op::Sub: case Op::Mul:
      p.sql = "(" + x + " " + op_symbol(op) + " " + y + ")";
      // A sum or product is integer only when both operands are.
      p.integer = a.integer && b.integer;
      break;
    case Op::Div:
      // The runtime divides exactly, the server divides integers as integers, and a
      // zero divisor is 0 in the runtime but an error or NULL on servers.
      if (!b.constant || b.num.is_zero()) return fail("the operator / by a value that may be 0");
      // The 1.0 forces decimal division, e.g. integer columns holding 7 and 2 give 3.5 as in the
      // runtime rather than 3.
      p.sql = "(1.0 * " + x + " / " + y + ")";
      break;
    case Op::Mod:
      // MOD is written only for two integers with a non-zero constant divisor.
      if (!a.integer || !b.integer || !b.constant || b.num.is_zero())
        return fail("the operator % other than of integers by a constant");
      p.sql = "(" + x + " % " + y + ")";
      p.integer = true;
      break;
    default:  // Pow
      if (d_.power.empty()) return fail("the operator ^");
      // The dialect's power text is placed between the operands with no spaces added.
      p.sql = "(" + x + d_.power + y + ")";
      break;
  }
  *out = std::move(p);
  return true;
}

bool Writer::concat(NodeId id, Piece* out) {
  const auto kids = e_.children(id);
  Piece a, b;
  if (!value(kids[0], &a) || !value(kids[1], &b)) return false;
  // Two constants fold into text even when they are numbers, through the runtime's own conversion,
  // e.g. 'A' & 1 becomes one text constant.
  if (a.constant && b.constant) {
    const std::string left(vel::to_text(value_of(a), scratch_));
    const std::string right(vel::to_text(value_of(b), scratch_));
    scratch_.reset();
    *out = text_constant(left + right);
    return true;
  }
  if (a.kind != Kind::Text || b.kind != Kind::Text) return fail("the operator & with a number");
  // The runtime joins the left text with its padding; the server holds it clipped.
  if (!a.exact) return fail("the operator & after a blank-padded text (CLIP it)");
  std::string x, y;
  if (!use(a, &x) || !use(b, &y)) return false;
  out->kind = Kind::Text;
  // The left side is known to be exact, so the result's padding comes from the right side.
  out->exact = b.exact;
  out->sql = "(" + x + d_.concat + y + ")";
  return true;
}

bool Writer::text_arg(NodeId id, const char* func, Piece* out) {
  if (!value(id, out)) return false;
  if (out->kind != Kind::Text) return fail(std::string("the function ") + func + " of a number");
  return true;
}

// Accepts only a constant whole number from 1 to INT_MAX; any column or computed value is refused.
bool Writer::positive_int(NodeId id, const char* func, long* out) {
  Piece p;
  if (!value(id, &p)) return false;
  if (p.kind != Kind::Num || !p.constant || p.num.scale() != 0 || p.num.to_long() < 1 ||
      p.num.to_long() > INT_MAX)
    return fail(std::string("the function ") + func + " with a position that is not a constant");
  *out = static_cast<long>(p.num.to_long());
  return true;
}

bool Writer::change_case(Func f, NodeId arg, Piece* out) {
  const char* name = function_info(f).name;
  Piece a;
  if (!text_arg(arg, name, &a)) return false;
  if (a.constant) {
    std::string t = a.text;
    if (f == Func::Upper) upper_in_place(t.data(), t.size());
    else lower_in_place(t.data(), t.size());
    *out = text_constant(std::move(t));
    return true;
  }
  // The case of a column's text can only be changed on the server when the dialect's case
  // conversion matches the runtime's.
  if (!d_.exact_case) return fail(std::string("the function ") + name);
  std::string x;
  if (!use(a, &x)) return false;
  out->kind = Kind::Text;
  out->exact = a.exact;
  out->sql = f == Func::Upper ? fn("UCASE", "UPPER", x) : fn("LCASE", "LOWER", x);
  return true;
}

bool Writer::clip_call(NodeId arg, Piece* out) {
  Piece a;
  if (!text_arg(arg, "CLIP", &a)) return false;
  if (a.constant) {
    *out = text_constant(std::string(clip_text(a.text)));
    return true;
  }
  std::string x;
  if (!use(a, &x)) return false;
  out->kind = Kind::Text;
  // exact stays at its default of true because trimming removes the padding.
  out->sql = rtrim(x);
  return true;
}

bool Writer::sub_call(std::span<const NodeId> args, Piece* out) {
  Piece a;
  long start = 0, length = 0;
  // Start and length must both be constant whole numbers of at least 1.
  if (!text_arg(args[0], "SUB", &a) || !positive_int(args[1], "SUB", &start) ||
      !positive_int(args[2], "SUB", &length))
    return false;
  if (a.constant) {
    *out = text_constant(std::string(sub(a.text, start, length)));
    return true;
  }
  std::string x;
  if (!use(a, &x)) return false;
  out->kind = Kind::Text;
  out->exact = a.exact;
  out->sql = fn("SUBSTRING", d_.substr.c_str(), x + ", " + std::to_string(start) + ", " + std::to_string(length));
  return true;
}

// LEFT: leading blanks moved to the end, then cut or padded to the length.
bool Writer::left_call(std::span<const NodeId> args, Piece* out) {
  Piece a;
  long length = 0;
  if (!text_arg(args[0], "LEFT", &a)) return false;
  if (args.size() > 1 && !positive_int(args[1], "LEFT", &length)) return false;
  if (a.constant) {
    std::string t = left_justify(a.text);
    // With a length, the justified constant is cut to that length or padded with blanks up to it.
    if (args.size() > 1) t.resize(static_cast<size_t>(length), ' ');
    *out = text_constant(std::move(t));
    return true;
  }
  std::string x;
  if (!use(a, &x)) return false;
  out->kind = Kind::Text;
  // The runtime keeps the moved blanks at the end, while the server's LTRIM drops them, so the
  // result may be missing padding.
  out->exact = false;
  const std::string trimmed = fn("LTRIM", "LTRIM", x);
  out->sql = args.size() > 1 ? fn("SUBSTRING", d_.substr.c_str(), trimmed + ", 1, " + std::to_string(length))
                             : trimmed;
  return true;
}

bool Writer::instring_call(std::span<const NodeId> args, Piece* out) {
  Piece needle, hay;
  if (!text_arg(args[0], "INSTRING", &needle) || !text_arg(args[1], "INSTRING", &hay)) return false;
  for (size_t i = 2; i < args.size(); ++i) {
    long v = 0;
    if (!positive_int(args[i], "INSTRING", &v)) return false;
    // Any third or later argument must be the constant 1.
    if (v != 1) return fail("the function INSTRING with a step or start other than 1");
  }
  if (needle.constant && hay.constant) {
    *out = num_constant(Decimal::from_long(instring(needle.text, hay.text)));
    return true;
  }
  // A padded haystack could hold a needle that ends in blanks; an empty needle is
  // found nowhere by the runtime and at 1 by servers.
  if (!needle.constant || needle.text.empty() || clip_text(needle.text).size() != needle.text.size())
    return fail("the function INSTRING of a needle that is not a constant text");
  std::string h;
  if (!use(hay, &h)) return false;
  out->kind = Kind::Num;
  out->integer = true;
  // With escapes the needle comes first, as in LOCATE(needle, hay); otherwise the dialect's
  // function takes the haystack first.
  out->sql = d_.fn_escapes ? fn("LOCATE", "LOCATE", needle.sql + ", " + h)
                           : d_.locate + "(" + h + ", " + needle.sql + ")";
  return true;
}

bool Writer::date_call(std::span<const NodeId> args, Piece* out) {
  int v[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    Piece p;
    if (!value(args[i], &p)) return false;
    // DATE is only folded, so all three arguments must be numeric constants.
    if (p.kind != Kind::Num || !p.constant) return fail("the function DATE of values that are not constants");
    // Each part is clamped into int range before make_date, and the result is a Num day number,
    // not a Date piece.
    v[i] = static_cast<int>(std::clamp<int64_t>(p.num.to_long(), INT_MIN, INT_MAX));
  }
  *out = num_constant(Decimal::from_long(make_date(v[0], v[1], v[2])));
  return true;
}

bool Writer::number_call(Func f, NodeId arg, Piece* out) {
  const char* name = function_info(f).name;
  Piece a;
  if (!value(arg, &a)) return false;
  if (a.kind != Kind::Num) return fail(std::string("the function ") + name + " of a text or a date");
  if (a.constant) {
    *out = num_constant(f == Func::Int ? a.num.truncated(0) : a.num.abs());
    return true;
  }
  // INT is written only for integer operands, where it leaves the value unchanged, so x is used as
  // it is.
  if (f == Func::Int && !a.integer) return fail("the function INT of a value with decimals");
  std::string x;
  if (!use(a, &x)) return false;
  out->kind = Kind::Num;
  out->integer = a.integer;
  out->sql = f == Func::Int ? x : fn("ABS", "ABS", x);
  return true;
}

bool Writer::call(NodeId id, Piece* out) {
  const Func f = e_.func(id);
  const auto args = e_.children(id);
  switch (f) {
    case Func::Upper: case Func::Lower: return change_case(f, args[0], out);
    case Func::Clip: return clip_call(args[0], out);
    case Func::Sub: return sub_call(args, out);
    case Func::Left: return left_call(args, out);
    case Func::Instring: return instring_call(args, out);
    case Func::Date: return date_call(args, out);
    case Func::Today:
      *out = num_constant(Decimal::from_long(today()));
      return true;
    case Func::Int: case Func::Abs: return number_call(f, args[0], out);
    default: return fail(std::string("the function ") + function_info(f).name);
  }
}

// Tests the comparison as if the column held its cleared value (empty text or zero). When that
// fails, a NULL row, which SQL excludes, gives the same answer, so the bare column can be used.
// For example col > 5 with 0 > 5 false allows the bare column, while col = 0 needs COALESCE.
bool Writer::null_is_false(Op op, const Piece& col, const Piece& other, bool col_left) const {
  if (!other.constant) return false;
  const Value cleared = col.kind == Kind::Text ? Value::of(std::string_view()) : Value::of(Decimal());
  const Value k = value_of(other);
  Scratch scratch;
  const int c = col_left ? compare_values(cleared, k, scratch) : compare_values(k, cleared, scratch);
  return !holds(op, c);
}

std::string date_literal(const Decimal& day) {
  // The day number is converted with civil_from_day and written as an escaped date literal with
  // two-digit month and day.
  const CivilDate d = civil_from_day(static_cast<DayNumber>(day.to_long()));
  char buf[48];
  std::snprintf(buf, sizeof buf, "{d '%ld-%.2ld-%.2ld'}", static_cast<long>(d.year),
                static_cast<long>(d.month), static_cast<long>(d.day));
  return buf;
}

bool Writer::compare_dates(Op op, Piece& a, Piece& b, bool positive, std::string* out) {
  // Each side is either a DATE column, bare when it is not nullable or when null_is_false allows
  // it in a positive context, or a whole-number constant from 1 to INT_MAX that is written as a
  // date literal.
  const auto side = [&](Piece& p, Piece& other, bool left, std::string* s) {
    if (p.kind == Kind::Date) {
      if (!p.field.nullable || (positive && null_is_false(op, p, other, left))) {
        *s = p.sql;
        return true;
      }
      return fail("a DATE column that may be NULL");
    }
    if (!p.constant || p.kind != Kind::Num) return fail("a DATE compared with a computed value");
    if (p.num.scale() != 0 || p.num.to_long() < 1 || p.num.to_long() > INT_MAX)
      return fail("a DATE compared with a value that is no date");
    *s = date_literal(p.num);
    return true;
  };
  std::string x, y;
  if (!side(a, b, true, &x) || !side(b, a, false, &y)) return false;
  *out = "(" + x + " " + op_symbol(op) + " " + y + ")";
  return true;
}

bool Writer::compare(NodeId id, bool positive, std::string* out) {
  const Op op = e_.node(id).op;
  const auto kids = e_.children(id);
  Piece a, b;
  if (!value(kids[0], &a) || !value(kids[1], &b)) return false;
  if (a.constant && b.constant) {
    *out = holds(op, compare_values(value_of(a), value_of(b), scratch_)) ? "(1 = 1)" : "(1 = 0)";
    scratch_.reset();
    return true;
  }
  if (a.kind == Kind::Date || b.kind == Kind::Date) return compare_dates(op, a, b, positive, out);
  if (a.kind != b.kind) return fail("a comparison of a number with a text");
  std::string x, y;
  const auto side = [&](Piece& p, const Piece& other, bool left, std::string* s) {
    if (p.constant && p.kind == Kind::Text) {  // trailing blanks never matter
      *s = quote_literal(clip_text(p.text));
      return true;
    }
    // Only in a positive context: under NOT an unknown result stays excluded, whereas the runtime
    // would keep the row.
    if (p.column && p.field.nullable && positive && null_is_false(op, p, other, left)) {
      *s = p.kind == Kind::Text && !p.field.clipped ? rtrim(p.field.sql) : p.field.sql;
      return true;
    }
    return use(p, s);
  };
  if (!side(a, b, true, &x) || !side(b, a, false, &y)) return false;
  *out = "(" + x + " " + op_symbol(op) + " " + y + ")";
  return true;
}

bool Writer::predicate(NodeId id, bool positive, std::string* out) {
  const Op op = e_.node(id).op;
  if (op == Op::And || op == Op::Or) {
    std::string all = "(";
    bool first = true;
    for (NodeId c : e_.children(id)) {
      std::string part;
      if (!predicate(c, positive, &part)) return false;
      if (!first) all += op == Op::And ? " AND " : " OR ";
      first = false;
      all += part;
    }
    *out = all + ")";
    return true;
  }
  if (op == Op::Not) {
    std::string inner;
    // NOT flips positive so that bare nullable columns below it fall back to COALESCE.
    if (!predicate(e_.children(id)[0], !positive, &inner)) return false;
    *out = "(NOT " + inner + ")";
    return true;
  }
  if (is_comparison(op)) return compare(id, positive, out);
  Piece p;
  if (!value(id, &p)) return false;
  // A constant truth value folds into an always-true or always-false test.
  if (p.constant) {
    *out = truth(value_of(p)) ? "(1 = 1)" : "(1 = 0)";
    return true;
  }
  if (p.kind == Kind::Date) {  // a date is true when there is one
    *out = "(" + p.sql + " IS NOT NULL)";
    return true;
  }
  std::string x;
  if (!use(p, &x)) return false;
  *out = p.kind == Kind::Num ? "(" + x + " <> 0)" : "(" + rtrim(x) + " <> '')";
  return true;
}

}  // namespace

bool expr_to_sql(const Expr& e, const ViewDialect& d, const SqlFieldLookup& lookup,
                 std::string* out, std::string* why) {
  out->clear();
  // An empty expression means no filter: out stays empty and the call succeeds.
  if (e.empty()) return true;
  Writer w(e, d, lookup);
  if (w.predicate(e.root(), true, out)) return true;
  // On failure out is cleared and the reason is copied out only when why is not null.
  out->clear();
  if (why) *why = w.why();
  return false;
}

}  // namespace vel::sql
