// Typed access to fields: every runtime type read, written, cleared and compared in
// one place. Fields in record buffers need not be aligned, so every access goes
// through memcpy.
#include "runtime/core/value.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "runtime/core/text.h"

namespace vel {
namespace {

// Coarse grouping of the runtime types that every public function below switches on; Other catches
// any code outside the listed enumerators.
enum class Kind { Integer, Real, Packed, Text, Bytes, Other };

// DATE and TIME join the integers because both are stored as plain 32-bit numbers, MEMO and GROUP
// join the text kinds so they act as blank-padded strings, and a BLOB alone is Bytes.
Kind kind_of(Type t) {
  switch (t) {
    case Type::Byte: case Type::Short: case Type::UShort: case Type::Date:
    case Type::Time: case Type::Long: case Type::ULong:
      return Kind::Integer;
    case Type::SReal: case Type::Real: case Type::BFloat4: case Type::BFloat8:
      return Kind::Real;
    case Type::Decimal: case Type::PDecimal:
      return Kind::Packed;
    case Type::String: case Type::CString: case Type::PString: case Type::Memo:
    case Type::Group: case Type::AString:
      return Kind::Text;
    case Type::Blob:
      return Kind::Bytes;
  }
  return Kind::Other;
}

template <class T>
T get(const void* p) {
  // Reads exactly sizeof(T) bytes starting at p, whatever p's alignment; T must be trivially
  // copyable.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
void put(void* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// --- integers ---------------------------------------------------------------------------

struct Range {
  // Inclusive bounds held in int64_t, so ULONG's upper bound and LONG's lower bound both fit.
  int64_t lo, hi;
};

Range range_of(Type t) {
  switch (t) {
    case Type::Byte: return {0, UINT8_MAX};
    case Type::Short: return {INT16_MIN, INT16_MAX};
    case Type::UShort: return {0, UINT16_MAX};
    case Type::ULong: return {0, UINT32_MAX};
    default: return {INT32_MIN, INT32_MAX};  // LONG, DATE, TIME
  }
}

// Widens each integer kind with its own signedness, so a ULONG holding 4000000000 stays positive
// instead of reading as a negative LONG.
int64_t get_integer(const FieldRef& f) {
  switch (f.type) {
    case Type::Byte: return get<uint8_t>(f.address);
    case Type::Short: return get<int16_t>(f.address);
    case Type::UShort: return get<uint16_t>(f.address);
    case Type::ULong: return get<uint32_t>(f.address);
    default: return get<int32_t>(f.address);
  }
}

// Saturates at the type's range.
void put_integer(const FieldRef& f, int64_t v) {
  const Range r = range_of(f.type);
  // Clamping before the narrowing cast keeps the cast in range: a SHORT given 40000 stores 32767
  // rather than a wrapped value.
  v = std::clamp(v, r.lo, r.hi);
  switch (f.type) {
    case Type::Byte: put(f.address, static_cast<uint8_t>(v)); break;
    case Type::Short: put(f.address, static_cast<int16_t>(v)); break;
    case Type::UShort: put(f.address, static_cast<uint16_t>(v)); break;
    case Type::ULong: put(f.address, static_cast<uint32_t>(v)); break;
    default: put(f.address, static_cast<int32_t>(v)); break;
  }
}

// --- reals --------------------------------------------------------------------------------

// SREAL, and the legacy BFLOAT4 when declared with 4 bytes, hold a float.
bool holds_float(const FieldRef& f) {
  // A BFLOAT4 declared with 8 bytes is read and written as a double, matching the width
  // numeric_width gives it.
  return f.type == Type::SReal || (f.type == Type::BFloat4 && f.size != 8);
}

double get_real(const FieldRef& f) {
  return holds_float(f) ? get<float>(f.address) : get<double>(f.address);
}

void put_real(const FieldRef& f, double v) {
  if (!holds_float(f)) return put(f.address, v);
  // Finite values beyond float range are pinned to ±FLT_MAX so the cast cannot overflow (1e40
  // stores FLT_MAX); infinities and NaN reach the cast unchanged.
  if (std::isfinite(v)) v = std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX));
  put(f.address, static_cast<float>(v));
}

// A float as the short decimal it was written from (0.1f reads as 0.1).
Decimal decimal_of_float(float v) {
  char buf[32];
  // std::to_chars with no format writes the shortest text that reads back as the same float, which
  // is why 0.1f yields "0.1"; text that then fails to parse gives a zero Decimal.
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  Decimal d;
  return Decimal::parse_scientific(std::string_view(buf, static_cast<size_t>(res.ptr - buf)), &d) ? d
                                                                                                 : Decimal();
}

Decimal decimal_of_real(const FieldRef& f) {
  return holds_float(f) ? decimal_of_float(get<float>(f.address))
                        : Decimal::from_double(get<double>(f.address));
}

// Up to 15 significant digits, written out plainly while that stays readable.
size_t format_real(double v, char* buf, size_t size) {
  const double a = std::fabs(v);
  // Tested first, so both 0 and -0.0 write as a single "0".
  if (v == 0) {
    buf[0] = '0';
    return 1;
  }
  // Inside this magnitude window the decimal conversion writes positional digits; outside it the
  // general format may use an exponent, as in 1e+40.
  if (a >= 1e-16 && a < 1e31) return Decimal::from_double(v).to_chars(buf, size);
  const auto res = std::to_chars(buf, buf + size, v, std::chars_format::general, 15);
  return static_cast<size_t>(res.ptr - buf);
}

// Total order for sorting: NaN before every number and equal to NaN.
int compare_reals(double x, double y) {
  // With a NaN present the difference of the two NaN flags decides: NaN against 2.0 gives 0 - 1 =
  // -1, 2.0 against NaN gives 1, two NaNs give 0.
  if (std::isnan(x) || std::isnan(y)) return std::isnan(y) - std::isnan(x);
  return x < y ? -1 : x > y;
}

// --- text -------------------------------------------------------------------------------

const char* chars(const FieldRef& f) { return static_cast<const char*>(f.address); }

std::string_view text_of(const FieldRef& f) {
  switch (f.type) {
    case Type::CString: return cstring_field(chars(f), f.size);
    case Type::PString: return pstring_field(chars(f), f.size);
    default: return string_field(chars(f), f.size);  // blank padded kinds, BLOB bytes
  }
}

size_t usable_length(const FieldRef& f) {
  switch (f.type) {
    // A CSTRING keeps one byte for its terminator: size 10 leaves 9 characters, and size 0 leaves
    // none instead of wrapping below zero.
    case Type::CString: return f.size ? f.size - 1 : 0;
    // A PSTRING spends one byte on its length, which can count at most 255: size 300 still allows
    // only 255 characters.
    case Type::PString: return f.size ? std::min<size_t>(f.size - 1, 255) : 0;
    default: return f.size;
  }
}

void put_text(const FieldRef& f, std::string_view text) {
  char* p = static_cast<char*>(f.address);
  switch (f.type) {
    case Type::CString: return set_cstring_field(p, f.size, text);
    case Type::PString: return set_pstring_field(p, f.size, text);
    case Type::Blob: {
      // BLOB bytes are copied up to the field size and the rest zero filled, never blank padded.
      const size_t n = std::min<size_t>(f.size, text.size());
      std::memmove(p, text.data(), n);
      std::memset(p + n, 0, f.size - n);
      return;
    }
    default: return set_string_field(p, f.size, text);
  }
}

// A number's text into a text field: refused rather than cut.
bool put_number_text(const FieldRef& f, const char* text, size_t n) {
  // Empty text or text longer than the field can hold leaves the field untouched: -12345 is six
  // characters, so a CSTRING of size 6, with five usable, refuses it.
  if (n == 0 || n > usable_length(f)) return false;
  put_text(f, std::string_view(text, n));
  return true;
}

bool parse_number(std::string_view text, Decimal* out) {
  return Decimal::parse_scientific(clip(text), out);
}

// The bytes clear_field zeroes for a numeric field; LONG, ULONG, DATE, TIME and SREAL take the
// default 4.
size_t numeric_width(const FieldRef& f) {
  switch (f.type) {
    case Type::Byte: return 1;
    case Type::Short: case Type::UShort: return 2;
    case Type::Real: case Type::BFloat8: return 8;
    case Type::BFloat4: return f.size == 8 ? 8 : 4;
    case Type::Decimal: case Type::PDecimal: return f.size;
    default: return 4;
  }
}

}  // namespace

bool is_text_type(Type t) { return kind_of(t) == Kind::Text; }

bool is_numeric_type(Type t) {
  const Kind k = kind_of(t);
  return k == Kind::Integer || k == Kind::Real || k == Kind::Packed;
}

Decimal load_decimal(const FieldRef& f) {
  if (!f.address) return {};
  Decimal d;
  switch (kind_of(f.type)) {
    case Kind::Integer: return Decimal::from_long(get_integer(f));
    case Kind::Real: return decimal_of_real(f);
    case Kind::Packed: return Decimal::from_packed(f.address, f.size, f.places);
    case Kind::Text: return parse_number(text_of(f), &d) ? d : Decimal();
    default: return {};
  }
}

double load_real(const FieldRef& f) {
  if (!f.address) return 0;
  switch (kind_of(f.type)) {
    case Kind::Integer: return static_cast<double>(get_integer(f));
    case Kind::Real: return get_real(f);
    // Packed fields pass through an exact Decimal and convert to double once at the end.
    case Kind::Packed: return Decimal::from_packed(f.address, f.size, f.places).to_double();
    case Kind::Text: {
      const std::string_view t = clip(text_of(f));
      Decimal d;
      if (parse_number(t, &d)) return d.to_double();
      // Beyond the decimal range ("1e300"): read as a double.
      const size_t lead = std::min(t.find_first_not_of(' '), t.size());
      double v = 0;
      const auto res = std::from_chars(t.data() + lead, t.data() + t.size(), v);
      // Only a parse that consumes every remaining character counts; "12abc" reads as 0.
      return res.ec == std::errc() && res.ptr == t.data() + t.size() ? v : 0;
    }
    default: return 0;
  }
}

int64_t load_long(const FieldRef& f) {
  if (!f.address) return 0;
  switch (kind_of(f.type)) {
    case Kind::Integer: return get_integer(f);
    case Kind::Real: {
      // Truncation toward zero happens in double first: 3.9 becomes 3 and -3.9 becomes -3.
      const double v = std::trunc(get_real(f));
      if (std::isnan(v)) return 0;
      // Values at or beyond the int64 limits saturate before the cast; the upper literal rounds to
      // 2^63 as a double, so every value too large to convert is caught.
      if (v >= 9223372036854775807.0) return INT64_MAX;
      if (v <= -9223372036854775808.0) return INT64_MIN;
      return static_cast<int64_t>(v);
    }
    default: return load_decimal(f).to_long();
  }
}

std::string load_text(const FieldRef& f) {
  if (!f.address) return {};
  char buf[Decimal::kCharsBuffer];
  switch (kind_of(f.type)) {
    case Kind::Integer: {
      const auto res = std::to_chars(buf, buf + sizeof buf, get_integer(f));
      return std::string(buf, res.ptr);
    }
    case Kind::Real: {
      // A float-backed field prints its shortest round-trip decimal, so an SREAL holding 0.1f
      // gives "0.1" rather than a 15-digit expansion.
      if (holds_float(f)) return decimal_of_float(get<float>(f.address)).to_string();
      return std::string(buf, format_real(get_real(f), buf, sizeof buf));
    }
    case Kind::Packed: return load_decimal(f).to_string(f.places);
    case Kind::Text: case Kind::Bytes: return std::string(text_of(f));
    default: return {};
  }
}

bool store_decimal(const FieldRef& f, const Decimal& v) {
  if (!f.address) return false;
  switch (kind_of(f.type)) {
    // Rounds to whole units, converts, and lets put_integer saturate, so an integer field always
    // accepts the value.
    case Kind::Integer: put_integer(f, v.rounded(0).to_long()); return true;
    case Kind::Real: put_real(f, v.to_double()); return true;
    // Succeeds only when to_packed fits the value into the declared size and places.
    case Kind::Packed: return v.to_packed(f.address, f.size, f.places);
    case Kind::Text: {
      char buf[Decimal::kCharsBuffer];
      return put_number_text(f, buf, v.to_chars(buf, sizeof buf));
    }
    default: return false;
  }
}

bool store_real(const FieldRef& f, double v) {
  if (!f.address) return false;
  switch (kind_of(f.type)) {
    case Kind::Integer: {
      if (std::isnan(v)) return false;
      const Range r = range_of(f.type);
      // Clamping the rounded double to the type's bounds before the int64 cast keeps the cast
      // defined even for 1e300 or infinity: a BYTE given 1e300 stores 255, given 2.5 stores 3.
      put_integer(f, static_cast<int64_t>(std::clamp(std::round(v), static_cast<double>(r.lo),
                                                     static_cast<double>(r.hi))));
      return true;
    }
    case Kind::Real: put_real(f, v); return true;
    case Kind::Packed: {
      bool ok;
      // ok reports whether the double could become a decimal at the field's places; both that and
      // the packed store must succeed.
      const Decimal d = Decimal::from_double(v, f.places, &ok);
      return ok && d.to_packed(f.address, f.size, f.places);
    }
    case Kind::Text: {
      // Infinities and NaN have no number text to store.
      if (!std::isfinite(v)) return false;
      char buf[48];
      return put_number_text(f, buf, format_real(v, buf, sizeof buf));
    }
    default: return false;
  }
}

bool store_long(const FieldRef& f, int64_t v) {
  if (!f.address) return false;
  switch (kind_of(f.type)) {
    case Kind::Integer: put_integer(f, v); return true;
    // The conversion to double is exact for magnitudes up to 2^53.
    case Kind::Real: put_real(f, static_cast<double>(v)); return true;
    case Kind::Packed: return Decimal::from_long(v).to_packed(f.address, f.size, f.places);
    case Kind::Text: {
      // 24 bytes hold any int64 in decimal, sign included.
      char buf[24];
      const auto res = std::to_chars(buf, buf + sizeof buf, v);
      return put_number_text(f, buf, static_cast<size_t>(res.ptr - buf));
    }
    default: return false;
  }
}

bool store_text(const FieldRef& f, std::string_view text) {
  if (!f.address) return false;
  const Kind k = kind_of(f.type);
  // Text and BLOB fields take the text itself, cut or padded by put_text, and always succeed.
  if (k == Kind::Text || k == Kind::Bytes) {
    put_text(f, text);
    return true;
  }
  if (k == Kind::Other) return false;
  Decimal d;
  // Every numeric kind first tries exact decimal parsing, so "12.5" reaches an integer or packed
  // field by the same rounding as a stored Decimal.
  if (parse_number(text, &d)) return store_decimal(f, d);
  // Only REAL kinds get the double fallback; an integer or packed field given unreadable text
  // stays unchanged.
  if (k != Kind::Real) return false;
  // A REAL also takes what only a double can hold ("1e300").
  const std::string_view t = clip(text);
  const size_t lead = std::min(t.find_first_not_of(' '), t.size());
  double v = 0;
  const auto res = std::from_chars(t.data() + lead, t.data() + t.size(), v);
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return false;
  put_real(f, v);
  return true;
}

void clear_field(const FieldRef& f) {
  if (!f.address) return;
  switch (kind_of(f.type)) {
    case Kind::Integer: case Kind::Real: case Kind::Packed:
      // Only the type's width is zeroed: fixed for integers and reals, the declared size for
      // packed fields.
      std::memset(f.address, 0, numeric_width(f));
      return;
    case Kind::Text:
      // CSTRING and PSTRING leave the switch for the full zero fill below, which empties them; the
      // other text kinds become all blanks.
      if (f.type == Type::CString || f.type == Type::PString) break;
      std::memset(f.address, ' ', f.size);
      return;
    default: break;
  }
  std::memset(f.address, 0, f.size);
}

bool is_cleared(const FieldRef& f) {
  if (!f.address) return true;
  const auto* p = static_cast<const uint8_t*>(f.address);
  switch (kind_of(f.type)) {
    case Kind::Integer: return get_integer(f) == 0;
    case Kind::Real: return get_real(f) == 0;  // -0.0 too
    case Kind::Packed:
      // An empty packed field counts as cleared; otherwise the high four bits of the first byte
      // are not tested and every later byte must be zero.
      return f.size == 0 || ((p[0] & 0x0F) == 0 && std::all_of(p + 1, p + f.size, [](uint8_t b) { return b == 0; }));
    case Kind::Text:
      // CSTRING and PSTRING count as cleared when their text is empty, whatever bytes follow it.
      if (f.type == Type::CString || f.type == Type::PString) return text_of(f).empty();
      return std::all_of(p, p + f.size, [](uint8_t b) { return b == ' '; });
    default: return std::all_of(p, p + f.size, [](uint8_t b) { return b == 0; });
  }
}

int compare_field(const FieldRef& a, const void* b_address, bool ignore_case) {
  // The second value is read through a copy of a's declaration, so both sides share one type, size
  // and places.
  FieldRef b = a;
  b.address = const_cast<void*>(b_address);
  switch (kind_of(a.type)) {
    case Kind::Integer: {
      const int64_t x = get_integer(a), y = get_integer(b);
      // Compared as int64 values, so unsigned and signed kinds order correctly with no subtraction
      // to overflow.
      return x < y ? -1 : x > y;
    }
    case Kind::Real: return compare_reals(get_real(a), get_real(b));
    case Kind::Packed: return compare_packed(a.address, a.size, a.places, b.address, b.size, b.places);
    case Kind::Text: return compare_text(text_of(a), text_of(b), ignore_case);
    default: {
      // BLOB and Other kinds compare every declared byte as unsigned, memcmp's result reduced to
      // -1, 0 or 1.
      const int c = std::memcmp(a.address, b.address, a.size);
      return c < 0 ? -1 : c > 0;
    }
  }
}

}  // namespace vel
