// Packed decimals and exact decimal arithmetic.
//
// A DECIMAL field of `size` bytes holds 2 * size - 1 digits, most significant first,
// two digits a byte; the first half-byte is the sign: 0 for positive, F for negative.
// The number of places (digits after the point) is part of the declaration, not of
// the bytes. Example: DECIMAL(5 bytes, 2 places) 1234.56 = 00 00 12 34 56.
//
// Decimal is the value type of the arithmetic: up to 31 significant digits with a
// scale (places) of 0..31, exact for +, - and *, and rounded half away from zero
// where a result must be cut (division, storing into fewer places). It is trivially
// copyable and never allocates, so it can live in record-sized hot loops.
#pragma once
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

class Decimal {
 public:
  static constexpr int kMaxDigits = 31;
  // A to_chars buffer of this size always suffices (sign, 31 + 31 digits, point, NUL).
  static constexpr size_t kCharsBuffer = 66;

  constexpr Decimal() = default;  // 0
  static Decimal from_long(int64_t v);
  // Nearest decimal to a double, rounded to `places` places (half away from zero), or
  // to 15 significant digits when places < 0. NaN and infinities give 0 and false in ok.
  static Decimal from_double(double v, int places = -1, bool* ok = nullptr);

  // Text: optional blanks, optional sign (+ or -, leading or trailing), digits with an
  // optional "." and fraction (".5" and "5." are read), optional blanks. No grouping
  // characters (pictures deal with those), no exponent. Fraction digits beyond 31
  // significant digits or beyond 31 places are rounded half away from zero, as an
  // arithmetic result would be. Returns false and leaves *out untouched for anything
  // else, or for more than 31 digits before the point.
  static bool parse(std::string_view text, Decimal* out);
  // As parse(), and also reads a power of ten after the digits ("1.5e+20", "2E-3"),
  // the form ODBC drivers give for REAL values read as text.
  static bool parse_scientific(std::string_view text, Decimal* out);

  // A packed field: size 1..16 bytes, places 0..2 * size - 1. The sign half-byte
  // reads as negative when its top bit is set (F, D, ...). Packed bytes to a value:
  // a bad digit nibble reads as 0 and sets *ok false; a size or places out of range
  // gives 0 and sets *ok false. Negative zero reads as zero.
  static Decimal from_packed(const void* bytes, size_t size, int places, bool* ok = nullptr);
  // Value to packed bytes, rounded half away from zero to `places`; the sign half-byte
  // is written 0 or F (zero is always written positive). Returns false, and writes
  // nothing, when the value does not fit in 2 * size - 1 digits or the size or places
  // are out of range.
  bool to_packed(void* bytes, size_t size, int places) const;

  int64_t to_long() const;   // truncated toward zero, saturated at the int64 range
  double to_double() const;
  // Plain text with `places` decimals (rounded half away from zero, or padded with
  // zeros), "-" for negatives, "0" before a leading point, no grouping; places < 0
  // writes the value's own scale; places above 31 count as 31. Returns the length
  // written (NUL terminated when it fits), or 0 when buf is too small (kCharsBuffer
  // bytes always suffice; the value's own scale needs at most 34 and a NUL).
  size_t to_chars(char* buf, size_t size, int places = -1) const;
  std::string to_string(int places = -1) const;

  bool is_zero() const;
  bool is_negative() const;
  int scale() const;        // places of the value as held
  int digits() const;       // significant digits of the coefficient (0 for zero)
  Decimal negated() const;
  Decimal abs() const;
  // To `places` (0..31; outside that range clamped) half away from zero, or toward
  // zero. The result's scale is `places`, padded with zeros when the value had fewer
  // places and the padding fits in 31 digits (otherwise the value keeps its scale).
  Decimal rounded(int places) const;
  Decimal truncated(int places) const;

  // Arithmetic. A result that would need more than 31 significant digits before the
  // point sets *overflow (when given) and yields 0. Digits after the point beyond 31
  // significant digits are rounded half away from zero.
  static Decimal add(const Decimal& a, const Decimal& b, bool* overflow = nullptr);
  static Decimal sub(const Decimal& a, const Decimal& b, bool* overflow = nullptr);
  static Decimal mul(const Decimal& a, const Decimal& b, bool* overflow = nullptr);
  // Quotient to 31 significant digits (at most 31 places), rounded half away from
  // zero, trailing zeros dropped (6 / 3 is 2, 1 / 4 is 0.25). Division by zero sets
  // *div_by_zero (when given) and yields 0; a quotient with more than 31 digits before
  // the point sets *overflow (when given) and yields 0.
  static Decimal div(const Decimal& a, const Decimal& b, bool* div_by_zero = nullptr,
                     bool* overflow = nullptr);

  friend Decimal operator+(const Decimal& a, const Decimal& b) { return add(a, b); }
  friend Decimal operator-(const Decimal& a, const Decimal& b) { return sub(a, b); }
  friend Decimal operator*(const Decimal& a, const Decimal& b) { return mul(a, b); }
  friend Decimal operator/(const Decimal& a, const Decimal& b) { return div(a, b); }
  friend Decimal operator-(const Decimal& a) { return a.negated(); }

  // Numeric comparison regardless of scale: 1.50 == 1.5.
  static int compare(const Decimal& a, const Decimal& b);
  friend bool operator==(const Decimal& a, const Decimal& b) { return compare(a, b) == 0; }
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    return compare(a, b) <=> 0;
  }

 private:
  static Decimal make(unsigned __int128 coef, int scale, bool neg);

  unsigned __int128 coef_ = 0;  // < 10^31
  int8_t scale_ = 0;            // 0..31
  bool neg_ = false;            // never set for zero
};

// Compares two packed fields numerically without building Decimals (the hot path of
// key comparisons); sizes and places may differ. Returns <0, 0, >0. Negative zero
// equals zero. A bad digit nibble orders by its raw value, so damaged fields still
// compare consistently; sizes above 16 compare their extra digits the same way.
int compare_packed(const void* a, size_t a_size, int a_places,
                   const void* b, size_t b_size, int b_places);

// The decimal stack of the current OS thread (runtime threads are OS threads), for
// C++ callers; the Vel$D* functions below work on the same stack. Its storage is
// kept, so pushing and popping does not allocate once it has grown to its depth.
void decimal_push(const Decimal& v);
// Pops the top value; an empty stack gives 0 and sets *was_empty (when given).
Decimal decimal_pop(bool* was_empty = nullptr);
size_t decimal_stack_depth();
void decimal_stack_clear();

}  // namespace vel

// The decimal stack of the current runtime thread, used by drivers to move decimals
// through text: push a text, pop it into a packed field.
extern "C" {
// Pushes the value of a text (as Decimal::parse_scientific reads it; a null pointer
// or unreadable text pushes 0).
void Vel$DPushCString(const char* text);
// Pushes a packed field.
void Vel$DPushDec(const void* bytes, uint32_t size, uint32_t places);
void Vel$DPushLong(int32_t v);
// Pops into a DECIMAL field (rounded to its places; a value that does not fit stores 0
// and sets the thread's error 75). Popping an empty stack stores 0.
void Vel$DPopDec(void* bytes, uint32_t size, uint32_t places);
// The same for the second packed kind (identical bytes).
void Vel$DPopPdec(void* bytes, uint32_t size, uint32_t places);
}
