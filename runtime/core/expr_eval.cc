/*
 * Evaluates a compiled expression tree by recursive descent over node ids, reading fields through
 * their FieldRef at each visit. evaluate and matches reset the thread's scratch arena and run one
 * Evaluator over the root. eval builds a Value for any node, while test gives a truth for logic
 * and comparisons and releases the scratch memory its branch used once the verdict is known.
 * arithmetic() may record an error in status_, which is handed to the caller after the walk. Texts
 * made by &, UPPER, LOWER and LEFT live in the arena until the next evaluation.
 */
#include "runtime/core/expr_eval.h"

#include <algorithm>
#include <climits>

#include "runtime/core/date.h"
#include "runtime/core/text.h"

namespace vel {
namespace {

using NodeId = Expr::NodeId;

// LEFT(s, n) makes at most this many characters, whatever n asks for.
constexpr int64_t kMaxLeftLength = 65535;

// There is one arena per thread, reset at the start of each evaluate or matches. Results that
// point into it therefore end with the next evaluation on the thread.
thread_local Scratch t_scratch;

bool is_integer_type(Type t) {
  switch (t) {
    // Date and Time count as integers here, so they take the plain int64 path in test_compare.
    case Type::Byte: case Type::Short: case Type::UShort: case Type::Date: case Type::Time:
    case Type::Long: case Type::ULong:
      return true;
    default:
      return false;
  }
}

int clamp_int(const Decimal& d) {
  // Saturates to int: a year of 5000000000, for example, reaches make_date as INT_MAX.
  return static_cast<int>(std::clamp<int64_t>(d.to_long(), INT_MIN, INT_MAX));
}

// Positions and lengths for SUB and INSTRING: far beyond any text, never overflowing.
long clamp_position(const Decimal& d) {
  return static_cast<long>(std::clamp<int64_t>(d.to_long(), -(int64_t{1} << 31), int64_t{1} << 31));
}

class Evaluator {
 public:
  // Holds references only, so the Expr and the scratch must outlive the evaluator.
  Evaluator(const Expr& e, Scratch& scratch) : e_(e), scratch_(scratch) {}
  Value eval(NodeId id);
  // The truth of a node, without building a value for comparisons and logic.
  bool test(NodeId id);
  EvalStatus status() const { return status_; }

 private:
  bool test_logic(NodeId id, bool is_and);
  bool test_compare(NodeId id, Op op);
  Value eval_concat(NodeId id);
  Value eval_call(NodeId id);
  Value eval_case(std::string_view text, bool upper);
  Value eval_left(std::string_view text, int64_t length);
  bool integer_operand(NodeId id) const;
  int64_t load_integer(NodeId id) const;

  Decimal number_of(NodeId id) { return to_number(eval(id)); }
  // The view may point into scratch_, a record buffer or the Expr. It stays valid only until the
  // enclosing test releases its mark.
  std::string_view text_of(NodeId id) { return to_text(eval(id), scratch_); }

  const Expr& e_;
  Scratch& scratch_;
  EvalStatus status_ = EvalStatus::Ok;
};

Value Evaluator::eval(NodeId id) {
  const Node& n = e_.node(id);
  switch (n.op) {
    case Op::Number: return Value::of(e_.number(id));
    case Op::String: return Value::of(e_.string(id));
    case Op::Field:
    // Field and Bound nodes both carry a FieldRef, and load_value reads the current contents at
    // each call.
    case Op::Bound: return load_value(e_.field_ref(id));
    case Op::Call: return eval_call(id);
    case Op::Neg: return Value::of(number_of(e_.children(id)[0]).negated());
    case Op::Not:
    case Op::And:
    case Op::Or: return Value::of_bool(test(id));
    case Op::Concat: return eval_concat(id);
    default:
      break;
  }
  // Every op left is binary arithmetic with two children. Both operands are evaluated before
  // arithmetic() sees them.
  if (is_comparison(n.op)) return Value::of_bool(test(id));
  const auto kids = e_.children(id);
  const Decimal a = number_of(kids[0]);
  const Decimal b = number_of(kids[1]);
  return Value::of(arithmetic(n.op, a, b, &status_));
}

bool Evaluator::test(NodeId id) {
  const Scratch::Mark mark = scratch_.mark();
  const Op op = e_.node(id).op;
  bool t;
  if (op == Op::Not) t = !test(e_.children(id)[0]);
  else if (op == Op::And || op == Op::Or) t = test_logic(id, op == Op::And);
  else if (is_comparison(op)) t = test_compare(id, op);
  else t = truth(eval(id));
  scratch_.release(mark);  // no text of this branch outlives its verdict
  return t;
}

bool Evaluator::test_logic(NodeId id, bool is_and) {
  for (NodeId c : e_.children(id)) {
    const bool t = test(c);
    // Short circuit: AND stops at the first false child and OR at the first true one, so in A OR B
    // with A true, B is never evaluated. When no child decides, is_and is the answer: true for
    // AND, false for OR.
    if (t != is_and) return t;  // decided: a false AND, a true OR
  }
  return is_and;
}

bool Evaluator::integer_operand(NodeId id) const {
  const Node& n = e_.node(id);
  if (n.op == Op::Field || n.op == Op::Bound) return is_integer_type(e_.field_ref(id).type);
  // Only literals without fraction and of at most 18 digits qualify, so to_long cannot overflow
  // int64.
  if (n.op == Op::Number) return e_.number(id).scale() == 0 && e_.number(id).digits() <= 18;
  return false;
}

int64_t Evaluator::load_integer(NodeId id) const {
  const Node& n = e_.node(id);
  // Called only when integer_operand holds, so a node that is not a Number has a FieldRef.
  return n.op == Op::Number ? e_.number(id).to_long() : load_long(e_.field_ref(id));
}

bool Evaluator::test_compare(NodeId id, Op op) {
  const auto kids = e_.children(id);
  int c;
  // A LONG field against 12.5 goes through compare_values, because the literal has a scale.
  if (integer_operand(kids[0]) && integer_operand(kids[1])) {
    const int64_t a = load_integer(kids[0]), b = load_integer(kids[1]);
    c = a < b ? -1 : (a > b ? 1 : 0);
  } else {
    const Value a = eval(kids[0]);
    const Value b = eval(kids[1]);
    c = compare_values(a, b, scratch_);
  }
  switch (op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Gt: return c > 0;
    case Op::Le: return c <= 0;
    // Ge is the only comparison left.
    default: return c >= 0;
  }
}

Value Evaluator::eval_concat(NodeId id) {
  const auto kids = e_.children(id);
  const std::string_view a = text_of(kids[0]);
  const std::string_view b = text_of(kids[1]);
  char* out = scratch_.alloc(a.size() + b.size());
  // Copies a, then b, into one fresh block: 'AB' & 'C' gives 'ABC'.
  std::copy(b.begin(), b.end(), std::copy(a.begin(), a.end(), out));
  return Value::of(std::string_view(out, a.size() + b.size()));
}

Value Evaluator::eval_case(std::string_view text, bool upper) {
  char* out = scratch_.alloc(text.size());
  std::copy(text.begin(), text.end(), out);
  if (upper) upper_in_place(out, text.size());
  else lower_in_place(out, text.size());
  return Value::of(std::string_view(out, text.size()));
}

// LEFT: leading blanks moved to the end, then cut or blank-padded to `length`.
Value Evaluator::eval_left(std::string_view text, int64_t length) {
  // Length is clamped to 0..65535, so a negative n gives an empty text. With LEFT('  ab', 5): skip
  // is 2, body is 'ab', and the result is 'ab' plus three blanks.
  const size_t n = static_cast<size_t>(std::clamp<int64_t>(length, 0, kMaxLeftLength));
  // An all-blank text gives npos, which min turns into the size, so the body is empty and the
  // result is all blanks.
  const size_t skip = std::min(text.find_first_not_of(' '), text.size());
  const std::string_view body = text.substr(skip, n);
  char* out = scratch_.alloc(n);
  std::fill(std::copy(body.begin(), body.end(), out), out + n, ' ');
  return Value::of(std::string_view(out, n));
}

Value Evaluator::eval_call(NodeId id) {
  const auto args = e_.children(id);
  switch (e_.func(id)) {
    case Func::Upper: return eval_case(text_of(args[0]), true);
    case Func::Lower: return eval_case(text_of(args[0]), false);
    case Func::Clip: return Value::of(clip(text_of(args[0])));
    case Func::Sub: {
      const std::string_view s = text_of(args[0]);
      // The start argument is evaluated before the length; arguments are evaluated left to right.
      const long start = clamp_position(number_of(args[1]));
      return Value::of(sub(s, start, clamp_position(number_of(args[2]))));
    }
    case Func::Left: {
      const std::string_view s = text_of(args[0]);
      // Without a length, the text keeps its own size, so LEFT only moves leading blanks to the
      // end.
      const int64_t n = args.size() > 1 ? number_of(args[1]).to_long() : static_cast<int64_t>(s.size());
      return eval_left(s, n);
    }
    case Func::Instring: {
      const std::string_view needle = text_of(args[0]);
      const std::string_view haystack = text_of(args[1]);
      // Step and start default to 1 when not given.
      const long step = args.size() > 2 ? clamp_position(number_of(args[2])) : 1;
      const long start = args.size() > 3 ? clamp_position(number_of(args[3])) : 1;
      return Value::of(Decimal::from_long(instring(needle, haystack, step, start)));
    }
    case Func::Date:
      return Value::of(Decimal::from_long(make_date(clamp_int(number_of(args[0])),
                                                    clamp_int(number_of(args[1])),
                                                    clamp_int(number_of(args[2])))));
    case Func::Today: return Value::of(Decimal::from_long(today()));
    case Func::Int: return Value::of(number_of(args[0]).truncated(0));
    case Func::Abs: return Value::of(number_of(args[0]).abs());
    case Func::None: break;
  }
  // Func::None gives the number 0.
  return Value::of(Decimal());
}

}  // namespace

Value evaluate(const Expr& e, EvalStatus* status) {
  if (status) *status = EvalStatus::Ok;
  // An empty Expr gives 0 without touching the scratch arena.
  if (e.empty()) return Value::of(Decimal());
  t_scratch.reset();
  Evaluator ev(e, t_scratch);
  const Value v = ev.eval(e.root());
  if (status) *status = ev.status();
  return v;
}

bool matches(const Expr& e, EvalStatus* status) {
  if (status) *status = EvalStatus::Ok;
  // An empty filter matches nothing.
  if (e.empty()) return false;
  t_scratch.reset();
  Evaluator ev(e, t_scratch);
  const bool t = ev.test(e.root());
  if (status) *status = ev.status();
  return t;
}

// Copies into a std::string, so the result outlives the scratch arena.
std::string evaluate_text(const Expr& e) { return std::string(to_text(evaluate(e), t_scratch)); }

Decimal evaluate_number(const Expr& e) { return to_number(evaluate(e)); }

}  // namespace vel
