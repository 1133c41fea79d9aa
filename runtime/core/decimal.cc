// Decimal values: construction, text, rounding and the four operations.
//
// A value is coef_ * 10^-scale_ with coef_ < 10^31. Every operation computes its
// exact result (in 128 bits when that suffices, else in the 256-bit helper of
// decimal_internal.h) and then cuts it to 31 significant digits and 31 places at
// once, so a result is never rounded twice.
#include "runtime/core/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "runtime/core/decimal_internal.h"

namespace vel {
using namespace decimal_detail;

namespace {

struct Parts {
  u128 coef = 0;
  int scale = 0;
  bool ok = true;
};

// Cuts an exact result w * 10^-scale to at most 31 digits and 31 places, rounding half
// away from zero. ok is false when more than 31 digits stand before the point.
Parts normalize(const U256& w, int scale) {
  if (w.fits128() && w.low128() < kLimit && scale <= 31 && scale >= 0) return {w.low128(), scale};
  const int d = w.digits();
  if (d - scale > 31) return {0, 0, false};
  const int k = std::max(d - 31, scale - 31);  // >= 1 here
  u128 v;
  if (w.fits128() && k <= 38) {
    v = drop_rounded(w.low128(), k);
  } else {
    U256 r = w;
    r.div_pow10(k - 1);
    if (r.divmod_small(10) >= 5) r.add(U256::from(1));
    v = r.low128();
  }
  int s = scale - k;
  if (v == kLimit) {  // the rounding carried into a 32nd digit
    if (s == 0) return {0, 0, false};
    v = kPow10[30];
    --s;
  }
  return {v, s};
}

// Writes the digits of v (at least one) so that they end just before `end`.
char* write_digits(u128 v, char* end) {
  uint64_t lo = static_cast<uint64_t>(v), hi = 0;
  const bool wide = v > UINT64_MAX || lo >= static_cast<uint64_t>(kPow10[19]);
  if (wide) {
    hi = static_cast<uint64_t>(v / kPow10[19]);
    lo = static_cast<uint64_t>(v - static_cast<u128>(hi) * kPow10[19]);
    for (int i = 0; i < 19; ++i, lo /= 10) *--end = static_cast<char>('0' + lo % 10);
    lo = hi;
  }
  do {
    *--end = static_cast<char>('0' + lo % 10);
    lo /= 10;
  } while (lo);
  return end;
}

// Drops trailing zeros after the point (q * 10^-s keeps its value).
void strip_zeros(u128& q, int& s) {
  if (q == 0) s = 0;
  if (s == 0 || last_digit(q) != 0) return;
  for (int k = 16; k >= 1; k /= 2) {
    while (s >= k && q > UINT64_MAX && q % kPow10[k] == 0) {
      q /= kPow10[k];
      s -= k;
    }
  }
  if (q <= UINT64_MAX) {
    uint64_t x = static_cast<uint64_t>(q);
    while (s > 0 && x != 0 && x % 10 == 0) {
      x /= 10;
      --s;
    }
    q = x;
  }
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The number part of parse(): digits with an optional point. Reads from text[i] and
// leaves i after the last character it took.
bool parse_digits(std::string_view text, size_t& i, u128& coef, int& scale) {
  int sig = 0, places = 0, dropped = -1;  // dropped: first digit cut off, if any
  bool any = false, point = false;
  coef = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) { point = true; continue; }
    if (c < '0' || c > '9') break;
    any = true;
    const unsigned d = static_cast<unsigned>(c - '0');
    if (!point) {
      if (coef == 0 && d == 0) continue;  // a leading zero
      if (sig == 31) return false;        // a 32nd digit before the point
      coef = coef * 10 + d;
      ++sig;
    } else if (places < 31 && sig < 31) {
      coef = coef * 10 + d;
      ++places;
      if (coef != 0) ++sig;
    } else if (dropped < 0) {
      dropped = static_cast<int>(d);
    }
  }
  if (!any) return false;
  scale = places;
  if (dropped >= 5) {
    ++coef;
    if (coef == kLimit) {
      if (scale == 0) return false;
      coef = kPow10[30];
      --scale;
    }
  }
  return true;
}

}  // namespace

Decimal Decimal::make(u128 coef, int scale, bool neg) {
  Decimal d;
  d.coef_ = coef;
  d.scale_ = static_cast<int8_t>(scale);
  d.neg_ = neg && coef != 0;
  return d;
}

Decimal Decimal::from_long(int64_t v) {
  const uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  return make(mag, 0, v < 0);
}

Decimal Decimal::from_double(double v, int places, bool* ok) {
  if (ok) *ok = true;
  if (!std::isfinite(v)) {
    if (ok) *ok = false;
    return {};
  }
  // 15 significant digits: the digits a double holds for certain, without the noise
  // of its binary form (2.345 reads as 2.345, not 2.34499999999999997).
  char buf[40];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
  uint64_t m = 0;
  const char* p = buf;
  for (; p < res.ptr && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') m = m * 10 + static_cast<uint64_t>(*p - '0');
  int exp = 0;
  std::from_chars(p + 1 + (p[1] == '+'), res.ptr, exp);
  int scale = m == 0 ? 0 : 14 - exp;
  while (m != 0 && m % 10 == 0) { m /= 10; --scale; }
  if (scale < -31) {
    if (ok) *ok = false;
    return {};
  }
  U256 w = U256::from(m);
  if (scale < 0) {
    w.mul_pow10(-scale);
    scale = 0;
  }
  const Parts r = normalize(w, scale);
  if (!r.ok) {
    if (ok) *ok = false;
    return {};
  }
  const Decimal d = make(r.coef, r.coef ? r.scale : 0, v < 0);  // too small: plain 0
  return places >= 0 ? d.rounded(places) : d;
}

bool Decimal::parse(std::string_view text, Decimal* out) {
  size_t i = 0;
  bool neg = false, signed_ = false;
  while (i < text.size() && is_blank(text[i])) ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    neg = text[i] == '-';
    signed_ = true;
    ++i;
    while (i < text.size() && is_blank(text[i])) ++i;
  }
  u128 coef;
  int scale;
  if (!parse_digits(text, i, coef, scale)) return false;
  while (i < text.size() && is_blank(text[i])) ++i;
  if (!signed_ && i < text.size() && (text[i] == '-' || text[i] == '+')) {
    neg = text[i] == '-';
    ++i;
    while (i < text.size() && is_blank(text[i])) ++i;
  }
  if (i != text.size()) return false;
  *out = make(coef, scale, neg);
  return true;
}

bool Decimal::parse_scientific(std::string_view text, Decimal* out) {
  const size_t e = text.find_first_of("eE");
  if (e == std::string_view::npos) return parse(text, out);
  Decimal m;
  if (!parse(text.substr(0, e), &m)) return false;
  std::string_view rest = text.substr(e + 1);
  while (!rest.empty() && is_blank(rest.back())) rest.remove_suffix(1);
  if (!rest.empty() && rest[0] == '+') rest.remove_prefix(1);
  int exp = 0;
  const auto res = std::from_chars(rest.data(), rest.data() + rest.size(), exp);
  if (rest.empty() || res.ec != std::errc() || res.ptr != rest.data() + rest.size()) return false;
  if (m.coef_ == 0 || exp < -200) {
    *out = Decimal();
    return true;
  }
  const int scale = m.scale_ - exp;
  if (exp > 62 || (scale < 0 && digits_of(m.coef_) - scale > 31)) return false;
  U256 w = U256::from(m.coef_);
  if (scale < 0) w.mul_pow10(-scale);
  const Parts r = normalize(w, std::max(scale, 0));
  if (!r.ok) return false;
  *out = make(r.coef, r.coef ? r.scale : 0, m.neg_);  // too small: plain 0
  return true;
}

int64_t Decimal::to_long() const {
  const u128 whole = coef_ / kPow10[scale_];
  if (neg_) return whole >= (static_cast<u128>(1) << 63) ? INT64_MIN : -static_cast<int64_t>(whole);
  return whole > static_cast<u128>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(whole);
}

double Decimal::to_double() const {
  static constexpr double kPow10d[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  double v;
  if (coef_ < (static_cast<u128>(1) << 53) && scale_ <= 22) {
    // Both operands exact, so the one division rounds correctly.
    v = static_cast<double>(static_cast<uint64_t>(coef_)) / kPow10d[scale_];
  } else {
    char buf[kCharsBuffer];
    const size_t n = abs().to_chars(buf, sizeof buf);
    std::from_chars(buf, buf + n, v);
  }
  return neg_ ? -v : v;
}

size_t Decimal::to_chars(char* buf, size_t size, int places) const {
  const int p = places < 0 ? scale_ : std::min(places, 31);
  u128 c = coef_;
  int s = scale_;
  if (p < s) {
    c = drop_rounded(c, s - p);
    s = p;
  }
  char tmp[40];
  char* const end = tmp + sizeof tmp;
  const char* first = write_digits(c, end);
  const int nd = static_cast<int>(end - first);
  const bool minus = neg_ && c != 0;
  const int int_digits = std::max(1, nd - s);
  const size_t len = static_cast<size_t>(minus + int_digits + (p > 0 ? 1 + p : 0));
  if (len > size) return 0;
  char* o = buf;
  if (minus) *o++ = '-';
  if (nd > s) {
    o = std::copy(first, first + (nd - s), o);
    first += nd - s;
  } else {
    *o++ = '0';
  }
  if (p > 0) {
    *o++ = '.';
    o = std::fill_n(o, std::max(0, s - nd), '0');
    o = std::copy(first, static_cast<const char*>(end), o);
    o = std::fill_n(o, p - s, '0');
  }
  if (len < size) *o = '\0';
  return len;
}

std::string Decimal::to_string(int places) const {
  char buf[kCharsBuffer];
  return std::string(buf, to_chars(buf, sizeof buf, places));
}

bool Decimal::is_zero() const { return coef_ == 0; }
bool Decimal::is_negative() const { return neg_; }
int Decimal::scale() const { return scale_; }
int Decimal::digits() const { return digits_of(coef_); }
Decimal Decimal::negated() const { return make(coef_, scale_, !neg_); }
Decimal Decimal::abs() const { return make(coef_, scale_, false); }

Decimal Decimal::rounded(int places) const {
  places = std::clamp(places, 0, 31);
  if (places < scale_) return make(drop_rounded(coef_, scale_ - places), places, neg_);
  if (places > scale_ && digits_of(coef_) + places - scale_ <= 31)
    return make(coef_ * kPow10[places - scale_], places, neg_);
  return *this;
}

Decimal Decimal::truncated(int places) const {
  places = std::clamp(places, 0, 31);
  if (places < scale_) return make(coef_ / kPow10[scale_ - places], places, neg_);
  return rounded(places);  // only pads
}

namespace {

// coef * 10^-from_scale written with to_scale places (to_scale >= from_scale), exact.
U256 aligned(u128 coef, int from_scale, int to_scale) {
  U256 w = U256::from(coef);
  w.mul_pow10(to_scale - from_scale);
  return w;
}

}  // namespace

Decimal Decimal::add(const Decimal& a, const Decimal& b, bool* overflow) {
  const int s = std::max(a.scale_, b.scale_);
  U256 x, y;
  if (a.scale_ == b.scale_) {
    x = U256::from(a.coef_);
    y = U256::from(b.coef_);
  } else {
    x = aligned(a.coef_, a.scale_, s);
    y = aligned(b.coef_, b.scale_, s);
  }
  bool neg = a.neg_;
  if (a.neg_ == b.neg_) {
    x.add(y);
  } else if (U256::compare(x, y) >= 0) {
    x.sub(y);
  } else {
    y.sub(x);
    x = y;
    neg = b.neg_;
  }
  const Parts r = normalize(x, s);
  if (overflow) *overflow = !r.ok;
  return r.ok ? make(r.coef, r.scale, neg) : Decimal();
}

Decimal Decimal::sub(const Decimal& a, const Decimal& b, bool* overflow) {
  return add(a, b.negated(), overflow);
}

Decimal Decimal::mul(const Decimal& a, const Decimal& b, bool* overflow) {
  U256 w;
  if (a.coef_ <= UINT64_MAX && b.coef_ <= UINT64_MAX)
    w = U256::from(static_cast<u128>(static_cast<uint64_t>(a.coef_)) * static_cast<uint64_t>(b.coef_));
  else
    w = U256::mul(a.coef_, b.coef_);
  const Parts r = normalize(w, a.scale_ + b.scale_);
  if (overflow) *overflow = !r.ok;
  return r.ok ? make(r.coef, r.scale, a.neg_ != b.neg_) : Decimal();
}

Decimal Decimal::div(const Decimal& a, const Decimal& b, bool* div_by_zero, bool* overflow) {
  if (div_by_zero) *div_by_zero = b.coef_ == 0;
  if (overflow) *overflow = false;
  if (b.coef_ == 0 || a.coef_ == 0) return {};
  const u128 A = a.coef_, B = b.coef_;
  const int da = digits_of(A), db = digits_of(B);
  // Q = floor(A * 10^e / B) has exactly 31 digits for this e; its scale is s.
  const bool ge = A * kPow10[31 - da] >= B * kPow10[31 - db];
  int e = 31 - da + db - (ge ? 1 : 0);
  int s = e + a.scale_ - b.scale_;
  if (s > 31) {  // at most 31 places: fewer digits
    e -= s - 31;
    s = 31;
  }
  if (s < 0) {
    if (overflow) *overflow = true;
    return {};
  }
  // Long division in chunks of k digits, k as large as keeps r * 10^k in 128 bits.
  u128 q = A / B, r = A % B;
  const int chunk = 38 - db;
  while (e > 0 && r != 0) {
    const int k = std::min(e, chunk);
    r *= kPow10[k];
    q = q * kPow10[k] + r / B;
    r %= B;
    e -= k;
  }
  if (e > 0) {  // exact before all places were needed
    s -= e;
    if (s < 0) {  // the remaining scaling would only add zeros before the point
      if (digits_of(q) - s > 31) {
        if (overflow) *overflow = true;
        return {};
      }
      q *= kPow10[-s];
      s = 0;
    }
  } else if (r >= B - r) {
    ++q;
    if (q == kLimit) {
      if (s == 0) {
        if (overflow) *overflow = true;
        return {};
      }
      q = kPow10[30];
      --s;
    }
  }
  strip_zeros(q, s);
  return make(q, s, a.neg_ != b.neg_);
}

int Decimal::compare(const Decimal& a, const Decimal& b) {
  if (a.neg_ != b.neg_) return a.neg_ ? -1 : 1;
  int m;
  if (a.scale_ == b.scale_ || a.coef_ == 0 || b.coef_ == 0) {
    const u128 x = a.scale_ == b.scale_ ? a.coef_ : (a.coef_ != 0);
    const u128 y = a.scale_ == b.scale_ ? b.coef_ : (b.coef_ != 0);
    m = x < y ? -1 : x > y;
  } else {
    // The position of the leading digit decides; when equal, the value with fewer
    // places scales up to the other's without leaving 31 digits.
    const int la = digits_of(a.coef_) - a.scale_, lb = digits_of(b.coef_) - b.scale_;
    if (la != lb) {
      m = la < lb ? -1 : 1;
    } else {
      const u128 x = a.scale_ < b.scale_ ? a.coef_ * kPow10[b.scale_ - a.scale_] : a.coef_;
      const u128 y = b.scale_ < a.scale_ ? b.coef_ * kPow10[a.scale_ - b.scale_] : b.coef_;
      m = x < y ? -1 : x > y;
    }
  }
  return a.neg_ ? -m : m;
}

}  // namespace vel
