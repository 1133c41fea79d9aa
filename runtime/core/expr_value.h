// The values an expression computes with, and the rules that combine them.
//
// A value is a number (an exact Decimal) or a text (Windows-1250 bytes). The rules,
// which the evaluator applies and other walkers (the SQL writer) should mirror:
//
// - Fields: the text kinds (STRING, CSTRING, PSTRING, GROUP, MEMO) are texts as they
//   stand in the buffer, STRING with its padding; every other kind is a number: DATE
//   and TIME are their day and clock numbers, DECIMAL its exact value, REAL the
//   nearest decimal of 15 significant digits (so a REAL holding 0.1 equals 0.1).
// - Arithmetic (+ - * / % ^) is Decimal arithmetic with 31 significant digits: / rounds
//   its quotient half away from zero at 31 digits; % is the remainder of the quotient
//   truncated toward zero (it takes the sign of the left operand); ^ with an integer
//   exponent multiplies exactly, ^ with a fractional exponent goes through double and
//   back to 15 significant digits. A text operand is read as a number (0 when it does
//   not read as one).
// - & joins the texts of its operands; a number's text is its plain decimal form
//   ("12", "-0.5", a DECIMAL field with its places: "2.50").
// - Comparison: two numbers numerically; two texts byte by byte as blank-padded text
//   (trailing blanks never matter), case-sensitive (wrap in UPPER/LOWER otherwise); a
//   number and a text numerically when the text reads as a number (blanks around it
//   allowed), otherwise as texts, the number written in its plain form. A blank text
//   does not read as a number.
// - Truth: a number is true when non-zero; a text when it holds a non-blank character.
// - Errors do not stop an evaluation: division by zero and overflow give 0 and are
//   reported through EvalStatus.
#pragma once
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "runtime/core/decimal.h"
#include "runtime/core/expr_tree.h"
#include "runtime/core/value.h"

namespace vel {

enum class EvalStatus : uint8_t {
  Ok,
  DivideByZero,  // / or % by zero, or a zero raised to a negative power
  Overflow,      // a result beyond 31 digits before the point
  Invalid,       // a fractional power of a negative number
};

struct Value {
  ValueKind kind = ValueKind::Number;
  Decimal number;         // kind Number
  std::string_view text;  // kind Text

  static Value of(const Decimal& d) { return {ValueKind::Number, d, {}}; }
  static Value of(std::string_view t) { return {ValueKind::Text, Decimal(), t}; }
  static Value of_bool(bool b) { return of(Decimal::from_long(b ? 1 : 0)); }
};

// Memory for the texts an evaluation makes (UPPER, &, numbers written as text). It
// keeps its blocks between evaluations, so once warm it allocates nothing; texts made
// in it stay in place until reset().
class Scratch {
 public:
  char* alloc(size_t n);
  void reset() { block_ = 0, used_ = 0; }
  // Texts made after mark() are given back by release(mark): a comparison's texts are
  // dead once its verdict is known.
  struct Mark {
    size_t block, used;
  };
  Mark mark() const { return {block_, used_}; }
  void release(Mark m) { block_ = m.block, used_ = m.used; }

 private:
  struct Block {
    std::unique_ptr<char[]> data;
    size_t size;
  };
  std::vector<Block> blocks_;
  size_t block_ = 0, used_ = 0;
};

// A field's current value.
Value load_value(const FieldRef& f);

bool truth(const Value& v);
Decimal to_number(const Value& v);
std::string_view to_text(const Value& v, Scratch& scratch);
// <0, 0, >0 by the comparison rule above.
int compare_values(const Value& a, const Value& b, Scratch& scratch);
// Add, Sub, Mul, Div, Mod, Pow. On an error returns 0 and sets *status (when it is Ok).
Decimal arithmetic(Op op, const Decimal& a, const Decimal& b, EvalStatus* status);

}  // namespace vel
