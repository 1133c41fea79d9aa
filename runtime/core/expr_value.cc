/*
 * Implements the value rules the evaluator uses: loading a field into a Value, truth, conversion
 * between numbers and text, mixed comparison and Decimal arithmetic. Arithmetic errors do not
 * throw. The helpers return a zero Decimal and record the problem through set_status, which keeps
 * only the first error. Texts made during evaluation, such as a number written out for a
 * comparison, go into a Scratch arena. Its blocks are kept and reused after reset or release, and
 * views into it stay valid until the arena is rewound past them.
 */
#include "runtime/core/expr_value.h"

#include <cmath>
#include <cstring>

#include "runtime/core/text.h"

namespace vel {
namespace {

// Size of the first Scratch block. Each later block doubles the last one, or is exactly the
// request when that is larger.
constexpr size_t kFirstBlock = 4096;

// The first error wins: a later error in the same evaluation leaves an earlier status alone.
void set_status(EvalStatus* status, EvalStatus s) {
  if (*status == EvalStatus::Ok) *status = s;
}

// The shortest scale that keeps the value (REAL values arrive with 15 digits).
Decimal without_trailing_zeros(Decimal v) {
  // Drops one decimal place at a time while the value stays equal: 2.500 becomes 2.50, then 2.5,
  // then stops because 2 differs from 2.5.
  while (v.scale() > 0) {
    const Decimal shorter = v.truncated(v.scale() - 1);
    if (Decimal::compare(shorter, v) != 0) break;
    v = shorter;
  }
  return v;
}

bool is_real_type(Type t) {
  return t == Type::Real || t == Type::SReal || t == Type::BFloat4 || t == Type::BFloat8;
}

Decimal modulo(const Decimal& a, const Decimal& b, EvalStatus* status) {
  if (b.is_zero()) {
    set_status(status, EvalStatus::DivideByZero);
    return Decimal();
  }
  bool overflow = false;
  // The quotient is cut toward zero, so the remainder takes the sign of a: for -7 % 2, the
  // quotient -3.5 becomes -3 and the remainder is -7 - (-6) = -1.
  Decimal q = Decimal::div(a, b).truncated(0);
  Decimal r = Decimal::sub(a, Decimal::mul(q, b, &overflow), &overflow);
  // The quotient is rounded at 31 digits before it is truncated, so it can be one
  // too far from zero; then the remainder has the wrong sign.
  if (!r.is_zero() && r.is_negative() != a.is_negative()) {
    // Stepping the quotient one toward zero undoes the rounding and puts the remainder back on a's
    // side of zero.
    const Decimal one = Decimal::from_long(1);
    q = q.is_negative() ? Decimal::add(q, one, &overflow) : Decimal::sub(q, one, &overflow);
    r = Decimal::sub(a, Decimal::mul(q, b, &overflow), &overflow);
  }
  if (overflow) {
    set_status(status, EvalStatus::Overflow);
    return Decimal();
  }
  return r;
}

Decimal integer_power(const Decimal& base, int64_t n, EvalStatus* status) {
  const bool negative_exponent = n < 0;
  // Square-and-multiply over the exponent's bits: for n = 5 (binary 101), the result multiplies in
  // base and base^4.
  uint64_t m = negative_exponent ? static_cast<uint64_t>(-n) : static_cast<uint64_t>(n);
  Decimal result = Decimal::from_long(1);
  Decimal b = base;
  bool overflow = false;
  while (m && !overflow) {
    if (m & 1) result = Decimal::mul(result, b, &overflow);
    m >>= 1;
    // No squaring is done after the last bit, so a square that is not needed cannot overflow and
    // spoil a result that fits.
    if (m) b = Decimal::mul(b, b, &overflow);
  }
  if (overflow) {
    set_status(status, EvalStatus::Overflow);
    return Decimal();
  }
  if (!negative_exponent) return result;
  // A negative exponent inverts the result, so zero raised to a negative power is reported as
  // division by zero.
  if (result.is_zero()) {
    set_status(status, EvalStatus::DivideByZero);
    return Decimal();
  }
  return Decimal::div(Decimal::from_long(1), result);
}

Decimal power(const Decimal& base, const Decimal& exponent, EvalStatus* status) {
  // Only whole exponents of at most a billion in size take the exact path, which keeps to_long in
  // range and the loop to about thirty rounds.
  static const Decimal kLimit = Decimal::from_long(1000000000);
  if (Decimal::compare(exponent.truncated(0), exponent) == 0 &&
      Decimal::compare(exponent.abs(), kLimit) <= 0)
    return integer_power(base, exponent.to_long(), status);
  // Other exponents go through double. A NaN, such as a negative base with a fractional exponent,
  // is reported as Invalid.
  const double r = std::pow(base.to_double(), exponent.to_double());
  if (std::isnan(r)) {
    set_status(status, EvalStatus::Invalid);
    return Decimal();
  }
  bool ok = true;
  const Decimal d = Decimal::from_double(r, -1, &ok);
  // An infinite result, or one that from_double rejects, is an overflow; any other result has its
  // trailing zeros trimmed.
  if (!ok || !std::isfinite(r)) {
    set_status(status, EvalStatus::Overflow);
    return Decimal();
  }
  return without_trailing_zeros(d);
}

}  // namespace

char* Scratch::alloc(size_t n) {
  // Searches from the current block onward, so earlier blocks are reused after reset or release. A
  // block too small for n is passed over, and the search moves on to the next one.
  while (block_ < blocks_.size()) {
    Block& b = blocks_[block_];
    if (b.size - used_ >= n) {
      char* p = b.data.get() + used_;
      used_ += n;
      return p;
    }
    ++block_;
    used_ = 0;
  }
  // Only when no kept block fits is a new one made: twice the size of the last block, or n if that
  // is larger. It then becomes the current block.
  size_t size = blocks_.empty() ? kFirstBlock : blocks_.back().size * 2;
  if (size < n) size = n;
  blocks_.push_back({std::make_unique<char[]>(size), size});
  block_ = blocks_.size() - 1;
  used_ = n;
  return blocks_.back().data.get();
}

Value load_value(const FieldRef& f) {
  const char* p = static_cast<const char*>(f.address);
  switch (f.type) {
    case Type::String: case Type::AString: case Type::Group: case Type::Memo:
      return Value::of(string_field(p, f.size));
    case Type::CString:
      return Value::of(cstring_field(p, f.size));
    case Type::PString:
      return Value::of(pstring_field(p, f.size));
    default:
      if (is_real_type(f.type)) return Value::of(without_trailing_zeros(load_decimal(f)));
      return Value::of(load_decimal(f));
  }
}

bool truth(const Value& v) {
  // A text is true when it holds any byte other than a blank or NUL, so an empty or all-blank text
  // is false.
  if (v.kind == ValueKind::Number) return !v.number.is_zero();
  for (char c : v.text)
    if (c != ' ' && c != '\0') return true;
  return false;
}

Decimal to_number(const Value& v) {
  if (v.kind == ValueKind::Number) return v.number;
  Decimal d;
  // A text that does not parse as a number counts as 0.
  return Decimal::parse(v.text, &d) ? d : Decimal();
}

std::string_view to_text(const Value& v, Scratch& scratch) {
  if (v.kind == ValueKind::Text) return v.text;
  char buf[48];
  const size_t n = v.number.to_chars(buf, sizeof buf, -1);
  // The digits are copied into scratch so the returned view outlives the local buffer.
  char* out = scratch.alloc(n);
  std::memcpy(out, buf, n);
  return {out, n};
}

int compare_values(const Value& a, const Value& b, Scratch& scratch) {
  if (a.kind == ValueKind::Number && b.kind == ValueKind::Number)
    return Decimal::compare(a.number, b.number);
  if (a.kind == ValueKind::Text && b.kind == ValueKind::Text) return compare_text(a.text, b.text);
  const Value& text = a.kind == ValueKind::Text ? a : b;
  const Value& number = a.kind == ValueKind::Text ? b : a;
  // The comparison is always number against text, and its sign is flipped when the text was on the
  // left: for a = 'abc' and b = 5, it compares 5 with 'abc' and negates the result.
  const int sign = a.kind == ValueKind::Text ? -1 : 1;  // the result is number vs text
  Decimal d;
  // A text that parses is compared numerically; otherwise the number is written as text and the
  // two are compared as texts.
  if (Decimal::parse(text.text, &d)) return sign * Decimal::compare(number.number, d);
  return sign * compare_text(to_text(number, scratch), text.text);
}

Decimal arithmetic(Op op, const Decimal& a, const Decimal& b, EvalStatus* status) {
  bool flag = false;
  Decimal r;
  switch (op) {
    case Op::Add: r = Decimal::add(a, b, &flag); break;
    case Op::Sub: r = Decimal::sub(a, b, &flag); break;
    case Op::Mul: r = Decimal::mul(a, b, &flag); break;
    case Op::Div:
      r = Decimal::div(a, b, &flag);
      // For division, the flag from div is reported as division by zero, not as overflow.
      if (flag) set_status(status, EvalStatus::DivideByZero);
      return flag ? Decimal() : r;
    case Op::Mod: return modulo(a, b, status);
    case Op::Pow: return power(a, b, status);
    default: return Decimal();
  }
  // Add, Sub and Mul report their flag as an overflow and give 0.
  if (flag) set_status(status, EvalStatus::Overflow);
  return flag ? Decimal() : r;
}

}  // namespace vel
