// Packed DECIMAL bytes both ways, comparison of packed fields of different
// declarations, and the per-thread decimal stack that drivers use.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/decimal.h"
#include "runtime/core/error.h"

namespace vel {
namespace {

using Bytes = std::vector<uint8_t>;

// Parses text from the tables and fails the test when the text does not parse.
Decimal D(const char* text) {
  Decimal d;
  EXPECT_TRUE(Decimal::parse(text, &d)) << text;
  return d;
}

std::string hex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (uint8_t x : b) {
    snprintf(buf, sizeof buf, "%02X ", x);
    s += buf;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

// The buffer starts as 0xEE, so any byte that to_packed does not write shows up in the hex
// comparison.
Bytes packed(const char* text, size_t size, int places) {
  Bytes b(size, 0xEE);
  EXPECT_TRUE(D(text).to_packed(b.data(), size, places)) << text;
  return b;
}

// --- bytes both ways ----------------------------------------------------------------

struct PackedCase {
  size_t size;
  int places;
  const char* value;
  const char* bytes;  // as hex() writes them
  const char* read_back;
};

// Each byte holds two decimal digits, and the first half-byte holds the sign (0 for positive, F
// written for negative). A field of n bytes therefore carries 2n-1 digits, with places of them
// after the point: 1234.56 in (5,2) is the nine digits 000123456 behind sign 0. Values are rounded
// half away from zero to the field's places and read back with exactly that scale.
TEST(DecimalPacked, WritesAndReadsTheLayout) {
  const PackedCase cases[] = {
      {5, 2, "1234.56", "00 00 12 34 56", "1234.56"},
      {5, 2, "-1", "F0 00 00 01 00", "-1.00"},
      {3, 2, "-1", "F0 01 00", "-1.00"},
      {1, 0, "7", "07", "7"},
      {1, 0, "-7", "F7", "-7"},
      {1, 1, "0.7", "07", "0.7"},
      {2, 1, "12.3", "01 23", "12.3"},
      {8, 2, "0", "00 00 00 00 00 00 00 00", "0.00"},
      {3, 2, "-0.00", "00 00 00", "0.00"},      // zero is written positive
      {3, 2, "-0.004", "00 00 00", "0.00"},     // rounds to zero: positive too
      {5, 2, "2.345", "00 00 00 02 35", "2.35"},
      {5, 2, "-2.345", "F0 00 00 02 35", "-2.35"},
      {5, 2, "7", "00 00 00 07 00", "7.00"},
      {10, 4, "-123456789012.3456", "F0 00 12 34 56 78 90 12 34 56", "-123456789012.3456"},
      {9, 0, "12345678901234567", "01 23 45 67 89 01 23 45 67", "12345678901234567"},
      {10, 0, "1234567890123456789", "01 23 45 67 89 01 23 45 67 89", "1234567890123456789"},
      {16, 0, "9999999999999999999999999999999",
       "09 99 99 99 99 99 99 99 99 99 99 99 99 99 99 99", "9999999999999999999999999999999"},
      {16, 31, "-0.1234567890123456789012345678901",
       "F1 23 45 67 89 01 23 45 67 89 01 23 45 67 89 01", "-0.1234567890123456789012345678901"},
      {16, 2, "1", "00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00", "1.00"},
  };
  for (const auto& c : cases) {
    const Bytes b = packed(c.value, c.size, c.places);
    EXPECT_EQ(hex(b), c.bytes) << c.value << " in (" << c.size << "," << c.places << ")";
    bool ok = false;
    const Decimal back = Decimal::from_packed(b.data(), c.size, c.places, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.to_string(), c.read_back) << c.bytes;
    EXPECT_EQ(back.scale(), c.places);
  }
}

// These layouts are refused: sizes outside 1 to 16 bytes, negative places, and places beyond the
// field's 2n-1 digits, such as 6 places in 3 bytes that hold 5 digits.
TEST(DecimalPacked, RefusesWhatDoesNotFitAndLeavesTheBytes) {
  struct Case {
    size_t size;
    int places;
    const char* value;
  } const cases[] = {
      {2, 0, "1000"},      // 3 digits hold at most 999
      {2, 0, "999.5"},     // rounds to 1000
      {2, 0, "-999.5"},
      {3, 2, "1000"},
      {1, 1, "1"},
      {16, 2, "123456789012345678901234567890"},  // 30 digits and 2 places > 31
      {0, 0, "1"},         // no packed field has these layouts
      {17, 0, "1"},
      {3, 6, "0.1"},
      {3, -1, "1"},
  };
  for (const auto& c : cases) {
    // One byte past the field is included, so a refused write must leave the bytes of the field
    // and the byte after it as they were.
    Bytes b(c.size + 1, 0xEE);
    EXPECT_FALSE(D(c.value).to_packed(b.data(), c.size, c.places)) << c.value;
    EXPECT_EQ(b, Bytes(c.size + 1, 0xEE)) << c.value;
  }
  // 999.4 rounds down to 999, which fits the three digits of two bytes.
  EXPECT_TRUE(D("999.4").to_packed(Bytes(2).data(), 2, 0));
}

// Reading is lenient. A sign half-byte of 8 or more reads as negative, and a digit half-byte above
// 9 reads as 0 with ok = false, but the value is still returned: 01 2F yields the digits 1, 2, 0,
// which gives 120.
TEST(DecimalPacked, ReadsForeignSignsAndDamagedDigits) {
  struct Case {
    Bytes bytes;
    int places;
    const char* value;
    bool ok;
  } const cases[] = {
      {{0xD1, 0x23}, 0, "-123", true},   // D: negative
      {{0xC1, 0x23}, 1, "-12.3", true},  // any sign with its top bit set is negative
      {{0x81, 0x23}, 0, "-123", true},
      {{0x31, 0x23}, 0, "123", true},    // top bit clear: positive
      {{0xF0, 0x00}, 0, "0", true},      // negative zero is zero
      {{0x0A, 0x23}, 0, "23", false},    // a bad digit reads as 0
      {{0x01, 0x2F}, 0, "120", false},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0, "0", false},
  };
  for (const auto& c : cases) {
    // ok starts opposite to the expected result, so the test sees that from_packed sets it either
    // way.
    bool ok = !c.ok;
    const Decimal d = Decimal::from_packed(c.bytes.data(), c.bytes.size(), c.places, &ok);
    EXPECT_EQ(d.to_string(), c.value) << hex(c.bytes);
    EXPECT_EQ(ok, c.ok) << hex(c.bytes);
    // A negative sign over all-zero digits still reads as plain zero.
    EXPECT_FALSE(d.is_zero() && d.is_negative());
  }
  bool ok = true;
  const uint8_t b[20] = {};
  // A 17-byte size, or 4 places in a 2-byte field of 3 digits, is no valid layout and reads as
  // zero with ok false.
  EXPECT_TRUE(Decimal::from_packed(b, 17, 0, &ok).is_zero());
  EXPECT_FALSE(ok);
  EXPECT_TRUE(Decimal::from_packed(b, 2, 4, &ok).is_zero());
  EXPECT_FALSE(ok);
}

// --- compare_packed -----------------------------------------------------------------

int sign(int v) { return (v > 0) - (v < 0); }

TEST(DecimalPacked, CompareAcrossSizesAndPlaces) {
  struct Side {
    size_t size;
    int places;
    const char* value;
  };
  struct Case {
    Side a, b;
    int expected;
  } const cases[] = {
      {{5, 2, "1.23"}, {5, 2, "1.24"}, -1},
      {{5, 2, "-1.23"}, {5, 2, "-1.24"}, 1},
      {{5, 2, "-1"}, {5, 2, "0"}, -1},
      {{5, 2, "12345.67"}, {5, 2, "12345.67"}, 0},
      {{3, 2, "1.5"}, {8, 4, "1.5"}, 0},
      {{3, 0, "100"}, {5, 2, "99.99"}, 1},
      {{2, 1, "-0.5"}, {6, 3, "-0.499"}, -1},
      {{16, 31, "0.0000000000000000000000000000001"}, {1, 0, "0"}, 1},
      {{16, 0, "9999999999999999999999999999999"}, {16, 31, "0.9999999999999999999999999999999"}, 1},
      {{8, 2, "-99999.99"}, {2, 0, "-100"}, -1},
      {{1, 0, "9"}, {1, 1, "0.9"}, 1},
      {{4, 3, "-0.001"}, {9, 0, "0"}, -1},
  };
  for (const auto& c : cases) {
    // Each pair is compared in both orders, so the result must also change sign when the operands
    // swap.
    const Bytes a = packed(c.a.value, c.a.size, c.a.places), b = packed(c.b.value, c.b.size, c.b.places);
    const std::string what = std::string(c.a.value) + " vs " + c.b.value;
    EXPECT_EQ(sign(compare_packed(a.data(), c.a.size, c.a.places, b.data(), c.b.size, c.b.places)), c.expected)
        << what;
    EXPECT_EQ(sign(compare_packed(b.data(), c.b.size, c.b.places, a.data(), c.a.size, c.a.places)), -c.expected)
        << what;
  }
}

TEST(DecimalPacked, NegativeZeroEqualsZeroInEveryLayout) {
  // neg_zero is F0 00 00, a negative sign over zero digits; to_packed never writes it, but a field
  // can still hold it.
  const Bytes neg_zero{0xF0, 0x00, 0x00}, zero{0x00, 0x00, 0x00}, wide_zero(7, 0), minus_one{0xF0, 0x01, 0x00};
  EXPECT_EQ(compare_packed(neg_zero.data(), 3, 2, zero.data(), 3, 2), 0);
  EXPECT_EQ(compare_packed(zero.data(), 3, 2, neg_zero.data(), 3, 2), 0);
  EXPECT_EQ(compare_packed(neg_zero.data(), 3, 2, wide_zero.data(), 7, 3), 0);
  EXPECT_LT(compare_packed(minus_one.data(), 3, 2, neg_zero.data(), 3, 2), 0);
  EXPECT_GT(compare_packed(neg_zero.data(), 3, 2, minus_one.data(), 3, 0), 0);
}

// compare_packed must order exactly as the values do, in every pair of layouts.
TEST(DecimalPacked, CompareAgreesWithDecimalCompare) {
  std::mt19937_64 rng(5);
  for (int i = 0; i < 20000; ++i) {
    size_t size[2];
    int places[2];
    Bytes bytes[2];
    Decimal value[2];
    for (int k = 0; k < 2; ++k) {
      // Sizes run from 1 to 16 bytes and places from 0 to 2n-1, which covers every valid layout.
      size[k] = 1 + rng() % 16;
      places[k] = static_cast<int>(rng() % (2 * size[k]));
      const int digits = static_cast<int>(2 * size[k] - 1);
      std::string text = rng() % 2 ? "-" : "";
      const int n = 1 + static_cast<int>(rng() % digits);
      // About a quarter of the digits come only from 0 and 1, which gives runs of zeros and values
      // close to each other.
      for (int d = 0; d < n; ++d) text += static_cast<char>('0' + rng() % (rng() % 4 ? 10 : 2));
      // The point goes before the last min(n, places) digits, so the text never has more digits
      // than the field holds and to_packed cannot refuse it; when n equals places the text starts
      // with the point, as in ".123".
      text.insert(text.size() - std::min<size_t>(n, places[k]) , ".");
      ASSERT_TRUE(Decimal::parse(text, &value[k])) << text;
      bytes[k].assign(size[k], 0);
      ASSERT_TRUE(value[k].to_packed(bytes[k].data(), size[k], places[k])) << text;
    }
    if (rng() % 8 == 0) {  // equal values in different layouts
      value[1] = value[0];
      if (!value[1].to_packed(bytes[1].data(), size[1], places[1])) continue;
      // to_packed rounds to the second layout's places, so the value is read back from the bytes
      // to compare what was actually stored.
      value[1] = Decimal::from_packed(bytes[1].data(), size[1], places[1]);
    }
    EXPECT_EQ(sign(compare_packed(bytes[0].data(), size[0], places[0], bytes[1].data(), size[1], places[1])),
              sign(Decimal::compare(value[0], value[1])))
        << value[0].to_string() << " (" << size[0] << "," << places[0] << ") vs " << value[1].to_string() << " ("
        << size[1] << "," << places[1] << ")";
  }
}

// --- the decimal stack --------------------------------------------------------------

class DecimalStack : public ::testing::Test {
 protected:
  // Clears the decimal stack and the error state, which would otherwise carry over from earlier
  // tests on this thread.
  void SetUp() override {
    decimal_stack_clear();
    clear_error();
  }
  Bytes pop_dec(uint32_t size, uint32_t places) {
    Bytes b(size, 0xEE);
    Vel$DPopDec(b.data(), size, places);
    return b;
  }
};

// Text may have blanks around it or use exponent form, and it is rounded half away from zero to
// the field: -1234.565 in (5,2) becomes -1234.57, written as F0 00 12 34 57. Unreadable, empty and
// null text push zero and set no error.
TEST_F(DecimalStack, TextToPackedFieldAsTheSqlDriverUsesIt) {
  struct Case {
    const char* text;
    uint32_t size, places;
    const char* bytes;
  } const cases[] = {
      {"1234.567", 5, 2, "00 00 12 34 57"},
      {"-1234.565", 5, 2, "F0 00 12 34 57"},
      {"  42 ", 3, 0, "00 00 42"},
      {"1.5e+3", 4, 2, "00 15 00 00"},   // REAL columns can come in exponent form
      {"2E-2", 2, 2, "00 02"},
      {"junk", 3, 2, "00 00 00"},        // unreadable text pushes 0
      {"", 3, 2, "00 00 00"},
  };
  for (const auto& c : cases) {
    Vel$DPushCString(c.text);
    EXPECT_EQ(hex(pop_dec(c.size, c.places)), c.bytes) << c.text;
    EXPECT_EQ(error_code(), 0) << c.text;
  }
  Vel$DPushCString(nullptr);
  EXPECT_EQ(hex(pop_dec(2, 0)), "00 00");
  EXPECT_EQ(decimal_stack_depth(), 0u);
}

// A value that does not fit writes zeros over the field instead of leaving its bytes, and it sets
// error 75.
TEST_F(DecimalStack, AValueTooWideStoresZeroAndSetsError75) {
  Vel$DPushCString("123456");
  EXPECT_EQ(hex(pop_dec(2, 0)), "00 00");
  EXPECT_EQ(error_code(), 75);
  clear_error();
  Vel$DPushLong(5);
  Bytes b(2, 0xEE);
  Vel$DPopPdec(b.data(), 2, 5);  // places beyond the field's digits
  EXPECT_EQ(hex(b), "00 00");
  EXPECT_EQ(error_code(), 75);
}

TEST_F(DecimalStack, IsLastInFirstOutAndEmptyPopsZero) {
  const Bytes field = packed("-98.76", 4, 2);
  Vel$DPushDec(field.data(), 4, 2);
  Vel$DPushLong(-7);
  decimal_push(D("0.5"));
  EXPECT_EQ(decimal_stack_depth(), 3u);
  EXPECT_EQ(decimal_pop().to_string(), "0.5");
  Bytes b(3);
  Vel$DPopPdec(b.data(), 3, 1);
  // -7 popped into (3,1) is -7.0, the digits 070 behind sign F.
  EXPECT_EQ(hex(b), "F0 00 70");
  // The packed value pushed first comes back byte for byte in its own layout.
  EXPECT_EQ(hex(pop_dec(4, 2)), hex(field));
  bool empty = false;
  EXPECT_TRUE(decimal_pop(&empty).is_zero());
  EXPECT_TRUE(empty);
  // Popping an empty stack into a field writes zeros and sets no error.
  EXPECT_EQ(hex(pop_dec(3, 1)), "00 00 00");
  EXPECT_EQ(error_code(), 0);
}

// The other thread starts with an empty stack, and its push and pop leave this thread's entry in
// place.
TEST_F(DecimalStack, EachThreadHasItsOwn) {
  Vel$DPushLong(1);
  size_t depth_there = 99;
  std::string popped_there;
  std::thread t([&] {
    depth_there = decimal_stack_depth();
    Vel$DPushLong(2);
    popped_there = decimal_pop().to_string();
  });
  t.join();
  EXPECT_EQ(depth_there, 0u);
  EXPECT_EQ(popped_there, "2");
  EXPECT_EQ(decimal_stack_depth(), 1u);
  EXPECT_EQ(decimal_pop().to_string(), "1");
}

}  // namespace
}  // namespace vel
