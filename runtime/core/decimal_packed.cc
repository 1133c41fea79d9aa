// Packed DECIMAL bytes: reading, writing and comparing them.
//
// Layout of a field of `size` bytes (n = 2 * size - 1 digits d0..d(n-1), most
// significant first):
//   byte 0:      high half-byte the sign (top bit set: negative), low half-byte d0
//   byte j >= 1: high half-byte d(2j-1), low half-byte d(2j)
// The places are part of the declaration: the last `places` digits follow the point.
// DECIMAL(5 bytes, 2 places) 1234.56 is 00 00 12 34 56; -1 is F0 00 00 01 00.
#include <algorithm>
#include <cstring>

#include "runtime/core/decimal.h"
#include "runtime/core/decimal_internal.h"

namespace vel {
using namespace decimal_detail;

namespace {

bool valid_layout(size_t size, int places) {
  return size >= 1 && size <= 16 && places >= 0 && places <= static_cast<int>(2 * size - 1);
}

// Appends the two digits of a byte to acc; bad half-bytes count as 0 and are noted.
inline uint64_t push_byte(uint64_t acc, uint8_t b, bool& bad) {
  unsigned hi = b >> 4, lo = b & 0x0F;
  if (hi > 9) { hi = 0; bad = true; }
  if (lo > 9) { lo = 0; bad = true; }
  return acc * 100 + hi * 10 + lo;
}

// Digit k (0-based, most significant first) of a packed field of n digits.
inline unsigned digit_at(const uint8_t* p, size_t k) {
  if (k == 0) return p[0] & 0x0F;
  const uint8_t b = p[(k + 1) / 2];
  return (k & 1) ? b >> 4 : b & 0x0F;
}

bool all_digits_zero(const uint8_t* p, size_t size) {
  if (size == 0 || (p[0] & 0x0F) != 0) return size == 0;
  for (size_t i = 1; i < size; ++i)
    if (p[i] != 0) return false;
  return true;
}

// The same declaration on both sides: the digits order as the bytes do.
int compare_same_layout(const uint8_t* a, const uint8_t* b, size_t size) {
  const bool an = a[0] & 0x80, bn = b[0] & 0x80;
  if (an != bn) {
    if (all_digits_zero(a, size) && all_digits_zero(b, size)) return 0;
    return an ? -1 : 1;
  }
  int m = static_cast<int>(a[0] & 0x0F) - static_cast<int>(b[0] & 0x0F);
  if (m == 0 && size > 1) m = std::memcmp(a + 1, b + 1, size - 1);
  return an ? -m : m;
}

// Magnitudes of two fields of different declarations, digit by digit from the
// highest position either has, aligned at the point.
int compare_magnitudes(const uint8_t* a, size_t a_size, int a_places,
                       const uint8_t* b, size_t b_size, int b_places) {
  const long an = a_size ? static_cast<long>(2 * a_size - 1) : 0;
  const long bn = b_size ? static_cast<long>(2 * b_size - 1) : 0;
  const long a_int = an - a_places, b_int = bn - b_places;
  const long top = std::max(a_int, b_int), places = std::max(a_places, b_places);
  for (long t = 0; t < top + places; ++t) {
    const long ka = t - (top - a_int), kb = t - (top - b_int);
    const unsigned da = ka >= 0 && ka < an ? digit_at(a, static_cast<size_t>(ka)) : 0;
    const unsigned db = kb >= 0 && kb < bn ? digit_at(b, static_cast<size_t>(kb)) : 0;
    if (da != db) return da < db ? -1 : 1;
  }
  return 0;
}

}  // namespace

Decimal Decimal::from_packed(const void* bytes, size_t size, int places, bool* ok) {
  if (!valid_layout(size, places)) {
    if (ok) *ok = false;
    return {};
  }
  const auto* p = static_cast<const uint8_t*>(bytes);
  bool bad = false;
  unsigned d0 = p[0] & 0x0F;
  if (d0 > 9) { d0 = 0; bad = true; }
  // The last nine bytes (18 digits) and the bytes before them each fit 64 bits.
  u128 coef;
  if (size <= 9) {
    uint64_t acc = d0;
    for (size_t i = 1; i < size; ++i) acc = push_byte(acc, p[i], bad);
    coef = acc;
  } else {
    uint64_t hi = d0, lo = 0;
    for (size_t i = 1; i < size - 9; ++i) hi = push_byte(hi, p[i], bad);
    for (size_t i = size - 9; i < size; ++i) lo = push_byte(lo, p[i], bad);
    coef = static_cast<u128>(hi) * kPow10[18] + lo;
  }
  if (ok) *ok = !bad;
  return make(coef, places, (p[0] & 0x80) != 0);
}

bool Decimal::to_packed(void* bytes, size_t size, int places) const {
  if (!valid_layout(size, places)) return false;
  u128 c = coef_;
  if (places < scale_) {
    c = drop_rounded(c, scale_ - places);
  } else if (places > scale_) {
    if (digits_of(c) + places - scale_ > 31) return false;
    c *= kPow10[places - scale_];
  }
  const int n = static_cast<int>(2 * size - 1);
  if (n < 31 && c >= kPow10[n]) return false;
  // Two 64-bit halves of 18 digits each, written from the last byte back.
  uint64_t lo = static_cast<uint64_t>(c), hi = 0;
  if (c >= kPow10[18]) {
    hi = static_cast<uint64_t>(c / kPow10[18]);
    lo = static_cast<uint64_t>(c - static_cast<u128>(hi) * kPow10[18]);
  }
  auto* p = static_cast<uint8_t*>(bytes);
  for (size_t i = size - 1, k = 0; i >= 1; --i, ++k) {
    uint64_t& src = k < 9 ? lo : hi;
    const unsigned two = static_cast<unsigned>(src % 100);
    src /= 100;
    p[i] = static_cast<uint8_t>(((two / 10) << 4) | (two % 10));
  }
  const uint64_t first = size > 9 ? hi : lo;  // what is left is the digit d0
  p[0] = static_cast<uint8_t>(((neg_ && c != 0) ? 0xF0 : 0x00) | (first % 10));
  return true;
}

int compare_packed(const void* a, size_t a_size, int a_places,
                   const void* b, size_t b_size, int b_places) {
  const auto* pa = static_cast<const uint8_t*>(a);
  const auto* pb = static_cast<const uint8_t*>(b);
  if (a_size == b_size && a_places == b_places && a_size != 0) return compare_same_layout(pa, pb, a_size);
  a_places = std::max(a_places, 0);
  b_places = std::max(b_places, 0);
  const bool an = a_size && (pa[0] & 0x80), bn = b_size && (pb[0] & 0x80);
  const int m = compare_magnitudes(pa, a_size, a_places, pb, b_size, b_places);
  if (an == bn) return an ? -m : m;
  if (all_digits_zero(pa, a_size) && all_digits_zero(pb, b_size)) return 0;
  return an ? -1 : 1;
}

}  // namespace vel
