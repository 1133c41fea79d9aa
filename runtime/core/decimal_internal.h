// Private helpers of the decimal code (decimal.cc, decimal_packed.cc): powers of ten,
// digit counts and a small 256-bit unsigned integer wide enough for the exact product
// of two 31-digit coefficients (< 10^62 < 2^206) and for a coefficient scaled by up
// to 10^62 before a division or an alignment. Nothing here allocates.
#pragma once
#include <array>
#include <cstdint>

namespace vel::decimal_detail {

using u128 = unsigned __int128;

inline constexpr std::array<u128, 39> kPow10 = [] {
  std::array<u128, 39> p{};
  p[0] = 1;
  for (int i = 1; i < 39; ++i) p[i] = p[i - 1] * 10;
  return p;
}();

inline constexpr u128 kLimit = kPow10[31];  // every coefficient is below this

// Decimal digits of v (0 for 0).
inline int digits_of(u128 v) {
  if (v == 0) return 0;
  const uint64_t hi = static_cast<uint64_t>(v >> 64);
  const int bits = hi ? 128 - __builtin_clzll(hi) : 64 - __builtin_clzll(static_cast<uint64_t>(v));
  int d = (bits * 1233) >> 12;  // floor(bits * log10(2)), never more than the digits
  if (d < 39 && v >= kPow10[d]) ++d;
  return d;
}

// v mod 10 without a 128-bit division: 2^64 = 6 (mod 10).
inline unsigned last_digit(u128 v) {
  const uint64_t lo = static_cast<uint64_t>(v), hi = static_cast<uint64_t>(v >> 64);
  return static_cast<unsigned>((lo % 10 + (hi % 10) * 6) % 10);
}

// v without its last k digits (1 <= k <= 38), rounded half away from zero.
inline u128 drop_rounded(u128 v, int k) {
  const u128 q = v / kPow10[k];
  const u128 r = v - q * kPow10[k];
  return r >= 5 * kPow10[k - 1] ? q + 1 : q;
}

// 256-bit unsigned integer as four 64-bit limbs, least significant first.
struct U256 {
  uint64_t w[4] = {0, 0, 0, 0};

  static U256 from(u128 v) {
    U256 r;
    r.w[0] = static_cast<uint64_t>(v);
    r.w[1] = static_cast<uint64_t>(v >> 64);
    return r;
  }
  bool fits128() const { return (w[2] | w[3]) == 0; }
  u128 low128() const { return (static_cast<u128>(w[1]) << 64) | w[0]; }
  bool is_zero() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }

  // Full product of two 128-bit values.
  static U256 mul(u128 a, u128 b) {
    const uint64_t a0 = static_cast<uint64_t>(a), a1 = static_cast<uint64_t>(a >> 64);
    const uint64_t b0 = static_cast<uint64_t>(b), b1 = static_cast<uint64_t>(b >> 64);
    U256 r;
    const u128 p00 = static_cast<u128>(a0) * b0;
    const u128 p01 = static_cast<u128>(a0) * b1;
    const u128 p10 = static_cast<u128>(a1) * b0;
    const u128 p11 = static_cast<u128>(a1) * b1;
    r.w[0] = static_cast<uint64_t>(p00);
    u128 mid = (p00 >> 64) + static_cast<uint64_t>(p01) + static_cast<uint64_t>(p10);
    r.w[1] = static_cast<uint64_t>(mid);
    u128 high = (mid >> 64) + (p01 >> 64) + (p10 >> 64) + static_cast<uint64_t>(p11);
    r.w[2] = static_cast<uint64_t>(high);
    r.w[3] = static_cast<uint64_t>((high >> 64) + (p11 >> 64));
    return r;
  }

  // this * m, the caller guaranteeing the product fits.
  void mul_small(uint64_t m) {
    u128 carry = 0;
    for (auto& limb : w) {
      const u128 t = static_cast<u128>(limb) * m + carry;
      limb = static_cast<uint64_t>(t);
      carry = t >> 64;
    }
  }
  // this * 10^k for any k the result fits with (k up to 76).
  void mul_pow10(int k) {
    while (k > 19) { mul_small(static_cast<uint64_t>(kPow10[19])); k -= 19; }
    if (k > 0) mul_small(static_cast<uint64_t>(kPow10[k]));
  }

  // this / d, returning the remainder.
  uint64_t divmod_small(uint64_t d) {
    u128 rem = 0;
    for (int i = 3; i >= 0; --i) {
      const u128 cur = (rem << 64) | w[i];
      w[i] = static_cast<uint64_t>(cur / d);
      rem = cur % d;
    }
    return static_cast<uint64_t>(rem);
  }
  // this / 10^k (floor), k >= 0.
  void div_pow10(int k) {
    while (k > 19) { divmod_small(static_cast<uint64_t>(kPow10[19])); k -= 19; }
    if (k > 0) divmod_small(static_cast<uint64_t>(kPow10[k]));
  }

  void add(const U256& o) {
    unsigned char c = 0;
    for (int i = 0; i < 4; ++i) {
      const u128 t = static_cast<u128>(w[i]) + o.w[i] + c;
      w[i] = static_cast<uint64_t>(t);
      c = static_cast<unsigned char>(t >> 64);
    }
  }
  // this - o, the caller guaranteeing this >= o.
  void sub(const U256& o) {
    uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
      const uint64_t x = w[i], y = o.w[i];
      const uint64_t d = x - y - borrow;
      borrow = (x < y) || (x - y < borrow) ? 1 : 0;
      w[i] = d;
    }
  }
  static int compare(const U256& a, const U256& b) {
    for (int i = 3; i >= 0; --i)
      if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
  }

  int digits() const {
    if (fits128()) return digits_of(low128());
    U256 t = *this;
    int d = 0;
    while (!t.fits128()) { t.divmod_small(static_cast<uint64_t>(kPow10[19])); d += 19; }
    // t may now be 0 only if the dropped part held every digit, which cannot happen
    // for a value above 2^128.
    return d + digits_of(t.low128());
  }
};

}  // namespace vel::decimal_detail
