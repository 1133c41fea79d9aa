/*
 * Implements variant type conversion. VariantChangeType first takes a dereferenced copy of the
 * source, then read reduces it to a Value of a few kinds. convert then picks a path by target
 * type: to_integer and to_currency through exact Decimal arithmetic, to_double, to_date, to_bool
 * or to_text. Automation dates count days from 30.12.1899 with the time of day as a fraction. Text
 * dates are d.m.yyyy or yyyy-mm-dd with an optional h:mm[:ss], and they are written back as
 * dd.mm.yyyy. Text crosses the BSTR boundary as Windows-1250. The result is built in a separate
 * variant and moved into dest only on success, so dest keeps its old value on failure.
 */
#include "ole/convert.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "ole/bstr.h"
#include "ole/dispatch.h"
#include "runtime/core/decimal.h"
#include "runtime/core/text.h"

namespace vel::ole {
namespace {

// --- dates --------------------------------------------------------------------------

constexpr double kMinDate = -657434.0;   // 1 January 100
// The fraction .99999 of a day lets the last seconds of 31 December 9999 still pass the range
// check.
constexpr double kMaxDate = 2958465.99999;  // 31 December 9999, end of day

// Counts days with March-based years in 400-year eras and returns a day count that is 0 for
// 1.1.1970. For that date: y becomes 1969, era 4, yoe 369, doy 306, doe 135,080, and 4 × 146,097 +
// 135,080 − 719,468 = 0.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // January and February count as the last months of the previous year, so a leap day falls at the
  // end of the year being counted.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of days_from_civil. The same day count gives back year, month and day, with the January
// and February shift undone in the last line.
void civil_from_days(int64_t z, int* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
}

// Day number of automation date 0; it is added or subtracted to move between automation days and
// the civil day count.
const int64_t kEpoch = days_from_civil(1899, 12, 30);

// Splits an automation date into a day and seconds of the day (negative dates keep
// their time as the absolute fraction).
void split_date(DATE v, int64_t* day, int* seconds) {
  // The time of day is the absolute fraction, so -1.25 gives day -1 and round(0.25 × 86400) =
  // 21,600 seconds (06:00).
  const double whole = std::trunc(v);
  int64_t secs = std::llround(std::fabs(v - whole) * 86400.0);
  int64_t d = static_cast<int64_t>(whole);
  // Rounding can reach a whole day, as with 0.999999, which gives 86,400 seconds. That carries
  // into the next day away from zero and leaves 0 seconds.
  if (secs >= 86400) {
    secs -= 86400;
    d += v < 0 ? -1 : 1;
  }
  *day = d;
  *seconds = static_cast<int>(secs);
}

DATE join_date(int64_t day, int seconds) {
  const double frac = seconds / 86400.0;
  // Mirrors split_date: a negative day subtracts the fraction, so day -1 with 21,600 seconds gives
  // -1.25. Day 0 always adds the fraction.
  return day < 0 ? static_cast<double>(day) - frac : static_cast<double>(day) + frac;
}

// Reads 1 to max_digits digits and fails only when none are found. With at most 4 digits, v cannot
// overflow.
bool read_int(std::string_view s, size_t* at, int max_digits, int* out) {
  int v = 0, n = 0;
  while (*at < s.size() && n < max_digits && s[*at] >= '0' && s[*at] <= '9') {
    v = v * 10 + (s[*at] - '0');
    ++*at, ++n;
  }
  *out = v;
  return n > 0;
}

// Hours and minutes take one or two digits each and seconds are optional, so "7:05" gives 7 × 3600
// + 5 × 60 = 25,500. A missing ':' or an out-of-range field fails.
bool read_time(std::string_view s, size_t* at, int* seconds) {
  int h, mi, se = 0;
  if (!read_int(s, at, 2, &h) || *at >= s.size() || s[*at] != ':') return false;
  ++*at;
  if (!read_int(s, at, 2, &mi)) return false;
  if (*at < s.size() && s[*at] == ':') {
    ++*at;
    if (!read_int(s, at, 2, &se)) return false;
  }
  if (h > 23 || mi > 59 || se > 59) return false;
  *seconds = h * 3600 + mi * 60 + se;
  return true;
}

// Reads three numbers joined by the same separator, '.' or '-'. The field order and the year range
// are then checked before the date is validated by a round trip.
bool read_day(std::string_view s, size_t* at, int64_t* day) {
  int a, b, c;
  const size_t start = *at;
  if (!read_int(s, at, 4, &a) || *at >= s.size()) return false;
  const char sep = s[*at];
  if (sep != '.' && sep != '-') return false;
  ++*at;
  if (!read_int(s, at, 2, &b) || *at >= s.size() || s[*at] != sep) return false;
  ++*at;
  if (!read_int(s, at, 4, &c)) return false;
  int y, m, d;
  // The ISO order needs '-', at least 8 characters read and a first number of 100 or more, so
  // "01-02-2003" is rejected. The dotted order is day first.
  if (sep == '-' && *at - start >= 8 && a >= 100) y = a, m = b, d = c;  // yyyy-mm-dd
  else if (sep == '.') d = a, m = b, y = c;                              // d.m.yyyy
  else return false;
  if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  int cy, cm, cd;
  const int64_t n = days_from_civil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
  // days_from_civil counts past the end of a month instead of failing, so 31.02.2001 lands on
  // 3.3.2001. The month and day then differ after the round trip, and the date is rejected.
  civil_from_days(n, &cy, &cm, &cd);
  if (cd != d || cm != m) return false;  // 31.02. and the like
  *day = n - kEpoch;
  return true;
}

// --- numbers and text ---------------------------------------------------------------

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool parse_decimal(std::string_view text, Decimal* out) { return Decimal::parse_scientific(trim(text), out); }

// Leading '+' is stripped because from_chars does not accept it. The whole trimmed text must be
// consumed, and a result_out_of_range status becomes an infinity carrying the text's sign.
bool parse_real(std::string_view text, double* out) {
  std::string_view t = trim(text);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  double v;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (end != t.data() + t.size()) return false;
  if (ec == std::errc::result_out_of_range) v = std::copysign(HUGE_VAL, t.front() == '-' ? -1.0 : 1.0);
  else if (ec != std::errc()) return false;
  *out = v;
  return true;
}

template <class T>
std::string shortest(T v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

bool equals_no_case(std::string_view a, std::string_view b) {
  // Lengths are compared first, so compare_text only sees strings of equal size.
  return a.size() == b.size() && compare_text(a, b, true) == 0;
}

// --- the source, reduced to one of a few kinds --------------------------------------

struct Value {
  // Other stands for every variant type that read does not list; convert turns it into a bad-type
  // or type-mismatch error.
  enum Kind { Empty, Null, Long, Real, Date, Cy, Bool, Text, Object, Other } kind = Empty;
  int64_t l = 0;        // Long, Cy (ten-thousandths), Bool (0 or -1)
  double r = 0;         // Real, Date
  bool single = false;  // Real came from a VT_R4
  std::string text;     // Text (Windows-1250)
  // The pointer is copied from the source without AddRef, so it is valid only while the source
  // variant lives.
  IUnknown* object = nullptr;
};

Value read(const VARIANT& v) {
  Value x;
  switch (v.vt) {
    case VT_EMPTY: x.kind = Value::Empty; break;
    case VT_NULL: x.kind = Value::Null; break;
    case VT_I1: x.kind = Value::Long, x.l = v.cVal; break;
    case VT_UI1: x.kind = Value::Long, x.l = v.bVal; break;
    case VT_I2: x.kind = Value::Long, x.l = v.iVal; break;
    case VT_UI2: x.kind = Value::Long, x.l = v.uiVal; break;
    case VT_I4: case VT_INT: case VT_ERROR: x.kind = Value::Long, x.l = v.lVal; break;
    case VT_UI4: case VT_UINT: x.kind = Value::Long, x.l = v.ulVal; break;
    case VT_I8: x.kind = Value::Long, x.l = v.llVal; break;
    case VT_UI8:
      // Values above INT64_MAX become a Real. For example, 2^64 − 1 becomes about 1.8e19, which
      // then overflows every integer target, VT_UI8 included.
      if (v.ullVal <= uint64_t(std::numeric_limits<int64_t>::max())) x.kind = Value::Long, x.l = int64_t(v.ullVal);
      else x.kind = Value::Real, x.r = double(v.ullVal);
      break;
    case VT_R4: x.kind = Value::Real, x.r = v.fltVal, x.single = true; break;
    case VT_R8: x.kind = Value::Real, x.r = v.dblVal; break;
    case VT_DATE: x.kind = Value::Date, x.r = v.date; break;
    case VT_CY: x.kind = Value::Cy, x.l = v.cyVal.int64; break;
    // Any nonzero VT_BOOL reads as -1, the automation value of true.
    case VT_BOOL: x.kind = Value::Bool, x.l = v.boolVal ? -1 : 0; break;
    case VT_BSTR: x.kind = Value::Text, x.text = bstr_to_ansi(v.bstrVal); break;
    case VT_DISPATCH: case VT_UNKNOWN: x.kind = Value::Object, x.object = v.punkVal; break;
    default: x.kind = Value::Other; break;
  }
  return x;
}

// The source as an exact decimal (Long, Cy, Bool, Text) or a double (Real, Date).
HRESULT to_decimal(const Value& x, Decimal* out) {
  switch (x.kind) {
    case Value::Empty: *out = Decimal(); return S_OK;
    case Value::Long: case Value::Bool: *out = Decimal::from_long(x.l); return S_OK;
    case Value::Cy: *out = Decimal::div(Decimal::from_long(x.l), Decimal::from_long(10000)); return S_OK;
    case Value::Real: case Value::Date: {
      if (!std::isfinite(x.r) || std::fabs(x.r) > 1e30) return DISP_E_OVERFLOW;
      bool ok = true;
      *out = Decimal::from_double(x.r, -1, &ok);
      return ok ? S_OK : DISP_E_OVERFLOW;
    }
    case Value::Text: {
      if (equals_no_case(trim(x.text), "true")) *out = Decimal::from_long(-1);
      else if (equals_no_case(trim(x.text), "false")) *out = Decimal();
      else if (!parse_decimal(x.text, out)) return DISP_E_TYPEMISMATCH;
      return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
  }
}

HRESULT to_integer(const Value& x, int64_t low, int64_t high, int64_t* out) {
  // Boolean words in text are refused even though to_decimal accepts them. The value is rounded to
  // zero places before the range check, so the check sees the integer that will be stored.
  if (x.kind == Value::Text && (equals_no_case(trim(x.text), "true") || equals_no_case(trim(x.text), "false")))
    return DISP_E_TYPEMISMATCH;  // booleans in text go to VT_BOOL only
  Decimal d;
  if (HRESULT hr = to_decimal(x, &d); failed(hr)) return hr;
  d = d.rounded(0);
  if (Decimal::compare(d, Decimal::from_long(low)) < 0 || Decimal::compare(d, Decimal::from_long(high)) > 0)
    return DISP_E_OVERFLOW;
  *out = d.to_long();
  return S_OK;
}

// Unlike to_decimal, text goes through parse_real here, so it follows from_chars syntax and may
// yield an infinity.
HRESULT to_double(const Value& x, double* out) {
  switch (x.kind) {
    case Value::Empty: *out = 0; return S_OK;
    case Value::Long: case Value::Bool: *out = double(x.l); return S_OK;
    case Value::Cy: *out = double(x.l) / 10000.0; return S_OK;
    case Value::Real: case Value::Date: *out = x.r; return S_OK;
    case Value::Text:
      if (parse_real(x.text, out)) return S_OK;
      return DISP_E_TYPEMISMATCH;
    default: return DISP_E_TYPEMISMATCH;
  }
}

HRESULT to_currency(const Value& x, int64_t* out) {
  Decimal d;
  if (HRESULT hr = to_decimal(x, &d); failed(hr)) return hr;
  // This boolean-text check runs after to_decimal has accepted the word, but the result is the
  // same mismatch as in to_integer.
  if (x.kind == Value::Text && (equals_no_case(trim(x.text), "true") || equals_no_case(trim(x.text), "false")))
    return DISP_E_TYPEMISMATCH;
  bool overflow = false;
  Decimal scaled = Decimal::mul(d.rounded(4), Decimal::from_long(10000), &overflow).rounded(0);
  const Decimal lo = Decimal::from_long(std::numeric_limits<int64_t>::min());
  const Decimal hi = Decimal::from_long(std::numeric_limits<int64_t>::max());
  if (overflow || Decimal::compare(scaled, lo) < 0 || Decimal::compare(scaled, hi) > 0) return DISP_E_OVERFLOW;
  *out = scaled.to_long();
  return S_OK;
}

HRESULT to_date(const Value& x, DATE* out) {
  double v;
  // Text skips the numeric range check because read_day already limits years to 100–9999.
  if (x.kind == Value::Text) {
    if (!text_to_date(x.text, out)) return DISP_E_TYPEMISMATCH;
    return S_OK;
  }
  if (HRESULT hr = to_double(x, &v); failed(hr)) return hr;
  // Written as a negated range test so that NaN also fails as an overflow.
  if (!(v >= kMinDate && v <= kMaxDate)) return DISP_E_OVERFLOW;
  *out = v;
  return S_OK;
}

// The words true and false are tried first. Anything else goes through to_double, where any
// nonzero value is true: "2" gives VARIANT_TRUE and "0.0" gives VARIANT_FALSE.
HRESULT to_bool(const Value& x, VARIANT_BOOL* out) {
  if (x.kind == Value::Text) {
    const std::string_view t = trim(x.text);
    if (equals_no_case(t, "true")) return *out = VARIANT_TRUE, S_OK;
    if (equals_no_case(t, "false")) return *out = VARIANT_FALSE, S_OK;
  }
  double v;
  if (HRESULT hr = to_double(x, &v); failed(hr)) return hr;
  *out = v != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// Prints four decimals, then trims trailing zeros and a bare point. For example, 15,000 gives
// "1.5000", which becomes "1.5".
std::string currency_text(int64_t cy) {
  Decimal d = Decimal::div(Decimal::from_long(cy), Decimal::from_long(10000));
  std::string s = d.to_string(4);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

// Null, Object and Other have no text form and give DISP_E_TYPEMISMATCH.
HRESULT to_text(const Value& x, std::string* out) {
  switch (x.kind) {
    case Value::Empty: out->clear(); return S_OK;
    case Value::Long: *out = std::to_string(x.l); return S_OK;
    case Value::Real: *out = x.single ? shortest(static_cast<float>(x.r)) : shortest(x.r); return S_OK;
    case Value::Date: *out = date_to_text(x.r); return S_OK;
    case Value::Cy: *out = currency_text(x.l); return S_OK;
    case Value::Bool: *out = x.l ? "True" : "False"; return S_OK;
    case Value::Text: *out = x.text; return S_OK;
    default: return DISP_E_TYPEMISMATCH;
  }
}

struct IntRange {
  int64_t low, high;
};

// VT_UI8 tops out at INT64_MAX because every integer passes through int64_t.
bool integer_range(VARTYPE vt, IntRange* r) {
  switch (vt) {
    case VT_I1: *r = {INT8_MIN, INT8_MAX}; return true;
    case VT_UI1: *r = {0, UINT8_MAX}; return true;
    case VT_I2: *r = {INT16_MIN, INT16_MAX}; return true;
    case VT_UI2: *r = {0, UINT16_MAX}; return true;
    case VT_I4: case VT_INT: case VT_ERROR: *r = {INT32_MIN, INT32_MAX}; return true;
    case VT_UI4: case VT_UINT: *r = {0, UINT32_MAX}; return true;
    case VT_I8: *r = {INT64_MIN, INT64_MAX}; return true;
    case VT_UI8: *r = {0, INT64_MAX}; return true;
    default: return false;
  }
}

// The value has already passed the range check, so these casts never cut off digits. VT_I8 and
// VT_UI8 both fall into the default and store llVal.
void store_integer(VARIANT* v, VARTYPE vt, int64_t n) {
  switch (vt) {
    case VT_I1: v->cVal = static_cast<int8_t>(n); break;
    case VT_UI1: v->bVal = static_cast<uint8_t>(n); break;
    case VT_I2: v->iVal = static_cast<int16_t>(n); break;
    case VT_UI2: v->uiVal = static_cast<uint16_t>(n); break;
    case VT_I4: case VT_INT: case VT_ERROR: v->lVal = static_cast<int32_t>(n); break;
    case VT_UI4: case VT_UINT: v->ulVal = static_cast<uint32_t>(n); break;
    default: v->llVal = n; break;
  }
}

// Builds the converted value in *out (a fresh VT_EMPTY variant).
HRESULT convert(const VARIANT& src, VARTYPE vt, VARIANT* out) {
  const Value x = read(src);
  // Array types are a mismatch and any other unreadable type is a bad type.
  if (x.kind == Value::Other) return (src.vt & VT_ARRAY) ? DISP_E_TYPEMISMATCH : DISP_E_BADVARTYPE;
  // A VT_EMPTY target accepts every readable source and leaves out empty.
  if (vt == VT_EMPTY) return S_OK;
  if (vt == VT_NULL) {
    if (x.kind != Value::Null && x.kind != Value::Empty) return DISP_E_TYPEMISMATCH;
    out->vt = VT_NULL;
    return S_OK;
  }
  // Null converts only to VT_EMPTY or VT_NULL.
  if (x.kind == Value::Null) return DISP_E_TYPEMISMATCH;
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
    if (x.kind != Value::Object) return DISP_E_TYPEMISMATCH;
    void* p = nullptr;
    if (x.object) {
      // QueryInterface adds the reference that out then owns. A null object converts to a null
      // pointer of the target type.
      if (failed(x.object->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &p)))
        return DISP_E_TYPEMISMATCH;
    }
    out->vt = vt;
    out->byref = p;
    return S_OK;
  }
  IntRange range;
  HRESULT hr = S_OK;
  if (integer_range(vt, &range)) {
    int64_t n = 0;
    if (failed(hr = to_integer(x, range.low, range.high, &n))) return hr;
    store_integer(out, vt, n);
  } else if (vt == VT_R4 || vt == VT_R8) {
    double d = 0;
    if (failed(hr = to_double(x, &d))) return hr;
    if (vt == VT_R4) {
      // Only finite values beyond float's range overflow; infinities and NaN pass through to the
      // float.
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
      out->fltVal = static_cast<float>(d);
    } else {
      out->dblVal = d;
    }
  } else if (vt == VT_DATE) {
    if (failed(hr = to_date(x, &out->date))) return hr;
  } else if (vt == VT_CY) {
    if (failed(hr = to_currency(x, &out->cyVal.int64))) return hr;
  } else if (vt == VT_BOOL) {
    if (failed(hr = to_bool(x, &out->boolVal))) return hr;
  } else if (vt == VT_BSTR) {
    std::string text;
    if (failed(hr = to_text(x, &text))) return hr;
    // The Windows-1250 text becomes a fresh UTF-16 BSTR owned by out.
    out->bstrVal = bstr_from_ansi(text);
    if (!out->bstrVal) return E_OUTOFMEMORY;
  } else {
    // Target types not handled above, such as VT_ERROR's neighbours outside the listed set, are
    // refused as bad variant types.
    return DISP_E_BADVARTYPE;
  }
  out->vt = vt;
  return S_OK;
}

}  // namespace

// Automation date 0 prints as "30.12.1899", 1.5 as "31.12.1899 12:00:00" and 0.25 as "06:00:00". A
// time on day 0 prints alone, and midnight prints the date alone.
std::string date_to_text(DATE v) {
  int64_t day;
  int secs;
  split_date(v, &day, &secs);
  char buf[40];
  int y, m, d;
  civil_from_days(day + kEpoch, &y, &m, &d);
  const int h = secs / 3600, mi = secs / 60 % 60, s = secs % 60;
  if (day == 0 && secs != 0) std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, s);
  else if (secs == 0) std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
  else std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", d, m, y, h, mi, s);
  return buf;
}

// A '.' or '-' anywhere makes the text a date, which may be followed by spaces or 'T' and then a
// time. Otherwise the whole text must be a time on day 0. For example, "31.12.1899 12:00" gives
// day 1 and 43,200 seconds, which is 1.5.
bool text_to_date(std::string_view text, DATE* out) {
  const std::string_view s = trim(text);
  size_t at = 0;
  int64_t day = 0;
  int secs = 0;
  if (s.find_first_of(".-") != std::string_view::npos) {
    if (!read_day(s, &at, &day)) return false;
    if (at < s.size()) {
      if (s[at] != ' ' && s[at] != 'T') return false;
      while (at < s.size() && (s[at] == ' ' || s[at] == 'T')) ++at;
      if (!read_time(s, &at, &secs)) return false;
    }
  } else if (!read_time(s, &at, &secs)) {
    return false;
  }
  // Trailing characters after the last field reject the whole text.
  if (at != s.size()) return false;
  *out = join_date(day, secs);
  return true;
}

// Goes through VariantChangeType to a BSTR and then to Windows-1250, freeing the temporary BSTR
// afterwards.
bool variant_to_text(const VARIANT& v, std::string* out) {
  VARIANT t;
  VariantInit(&t);
  if (failed(VariantChangeType(&t, &v, 0, VT_BSTR))) return false;
  *out = bstr_to_ansi(t.bstrVal);
  VariantClear(&t);
  return true;
}

}  // namespace vel::ole

using namespace vel::ole;

extern "C" HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t flags, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  VARIANT plain;
  VariantInit(&plain);
  // Converting from a dereferenced copy lets by-reference sources convert as their values. It also
  // lets dest be the same variant as src, because src is read only here.
  if (HRESULT hr = VariantCopyInd(&plain, src); failed(hr)) return hr;
  VARIANT result;
  VariantInit(&result);
  HRESULT hr;
  // A source already of the target type is simply copied. A by-reference target gives
  // DISP_E_BADVARTYPE and an array target gives DISP_E_TYPEMISMATCH.
  if (plain.vt == vt) hr = VariantCopy(&result, &plain);
  else if (vt & (VT_BYREF | VT_ARRAY)) hr = (vt & VT_BYREF) ? DISP_E_BADVARTYPE : DISP_E_TYPEMISMATCH;
  else hr = convert(plain, vt, &result);
  // Safe to clear now: result holds its own reference or its own copy of everything it took from
  // plain.
  VariantClear(&plain);
  if (failed(hr)) {
    VariantClear(&result);
    return hr;
  }
  // dest is cleared only after the conversion has succeeded, so a failure leaves its old value in
  // place.
  if (HRESULT clear = VariantClear(dest); failed(clear)) {
    VariantClear(&result);
    return clear;
  }
  *dest = result;
  return S_OK;
}
