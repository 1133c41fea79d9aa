// Decimal values: text both ways, rounding, the four operations at 31 digits, and
// conversion to and from integers and doubles. Expected results of the operations
// were computed independently with exact arithmetic (cut to 31 significant digits and
// 31 places, half away from zero).
#include "runtime/core/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace vel {
namespace {

// Parses text from the tables and fails the test when the text does not parse.
Decimal D(const char* text) {
  Decimal d;
  EXPECT_TRUE(Decimal::parse(text, &d)) << text;
  return d;
}

// --- parse and to_chars -------------------------------------------------------------

struct ParseCase {
  const char* text;
  const char* shown;  // to_string() of the result; nullptr when parse must fail
};

// Parsing allows blanks around the number, a sign before or after it (also apart from it by
// blanks, as in "- 7"), and a missing integer or fraction part. It refuses exponents, grouping and
// a second sign. Up to 31 integer digits are kept. Extra fraction digits are rounded half away
// from zero, so the scale never goes past 31, and leading zeros are dropped.
TEST(DecimalParse, ReadsNumbersAndRefusesEverythingElse) {
  const ParseCase cases[] = {
      {"0", "0"},
      {"-0", "0"},
      {"+12.50", "12.50"},
      {"  -1234.56  ", "-1234.56"},
      {"12.5-", "-12.5"},
      {"12.5 +", "12.5"},
      {"- 7", "-7"},
      {"\t42\t", "42"},
      {".5", "0.5"},
      {"-.5", "-0.5"},
      {"5.", "5"},
      {"007", "7"},
      {"0.000", "0.000"},
      {"1234567890123456789012345678901", "1234567890123456789012345678901"},
      {"-0.1234567890123456789012345678901", "-0.1234567890123456789012345678901"},
      {"0000000000000000000000000000000000000001.5", "1.5"},
      // Fraction digits past 31 significant digits or 31 places are rounded.
      {"1.0000000000000000000000000000005", "1.000000000000000000000000000001"},
      {"1.00000000000000000000000000000049999", "1.000000000000000000000000000000"},
      {"0.00000000000000000000000000000015", "0.0000000000000000000000000000002"},
      {"-0.00000000000000000000000000000015", "-0.0000000000000000000000000000002"},
      {"0.00000000000000000000000000000001", "0.0000000000000000000000000000000"},
      // Too many digits before the point, also when rounding carries into them.
      {"12345678901234567890123456789012", nullptr},
      {"9999999999999999999999999999999.5", nullptr},
      // Junk.
      {"", nullptr}, {" ", nullptr}, {"-", nullptr}, {"+", nullptr}, {".", nullptr},
      {"-.", nullptr}, {"1.2.3", nullptr}, {"1,234", nullptr}, {"12a", nullptr},
      {"a12", nullptr}, {"--1", nullptr}, {"1-2", nullptr}, {"+-1", nullptr},
      {"-1-", nullptr}, {"1 2", nullptr}, {"1e5", nullptr}, {"0x10", nullptr},
      {"\xe8", nullptr}, {"NaN", nullptr}, {"inf", nullptr},
  };
  for (const auto& c : cases) {
    // A failed parse must leave out as it was; this is checked against a value that no table entry
    // produces.
    const Decimal sentinel = Decimal::from_long(777);
    Decimal out = sentinel;
    const bool ok = Decimal::parse(c.text, &out);
    EXPECT_EQ(ok, c.shown != nullptr) << '"' << c.text << '"';
    if (c.shown) {
      EXPECT_EQ(out.to_string(), c.shown) << c.text;
    } else {
      EXPECT_EQ(out.to_string(), sentinel.to_string()) << "touched by " << c.text;
    }
  }
}

TEST(DecimalParse, EmbeddedNulIsJunk) {
  Decimal d;
  // An embedded NUL makes the text junk, even when it comes after the digits.
  EXPECT_FALSE(Decimal::parse(std::string_view("1\0002", 3), &d));
  EXPECT_FALSE(Decimal::parse(std::string_view("12\0", 3), &d));
}

TEST(DecimalParse, NeverCrashesOnRandomBytes) {
  std::mt19937 rng(7);
  // The alphabet mixes digits with the characters the parsers treat specially and a few junk
  // bytes, so many strings land near the edge of valid syntax.
  const char alphabet[] = "0123456789.+- \teE,x\xe8";
  for (int i = 0; i < 20000; ++i) {
    std::string s(rng() % 40, ' ');
    for (auto& ch : s) ch = alphabet[rng() % (sizeof alphabet - 1)];
    Decimal d;
    if (Decimal::parse(s, &d)) {
      // Whatever is read must write out and read back as the same value.
      Decimal again;
      // Any value that is accepted must survive a to_string and parse round trip unchanged.
      ASSERT_TRUE(Decimal::parse(d.to_string(), &again)) << s;
      EXPECT_EQ(again, d) << s;
    }
    // The result is ignored; the call only has to return on any input.
    Decimal::parse_scientific(s, &d);
  }
}

// parse_scientific accepts an e or E exponent with an optional sign, and also plain text with no
// exponent. The result must still fit in 31 integer digits, so 1e31 (32 digits) fails, very small
// values such as 1e-40 round to zero, and a huge exponent is refused.
TEST(DecimalParse, ScientificForm) {
  const ParseCase cases[] = {
      {"1.5e+20", "150000000000000000000"},
      {"1.5E20", "150000000000000000000"},
      {"2E-3", "0.002"},
      {"-2.5e-1 ", "-0.25"},
      {"1e-40", "0"},
      {"0e999", "0"},
      {"1e31", nullptr},
      {"1e", nullptr},
      {"e5", nullptr},
      {"1e5x", nullptr},
      {"1e99999999999", nullptr},
      {"12.5", "12.5"},
  };
  for (const auto& c : cases) {
    Decimal out;
    EXPECT_EQ(Decimal::parse_scientific(c.text, &out), c.shown != nullptr) << c.text;
    if (c.shown) { EXPECT_EQ(out.to_string(), c.shown) << c.text; }
  }
}

struct CharsCase {
  const char* value;
  int places;
  const char* shown;
};

// to_chars rounds half away from zero or pads with zeros to the given places, and -1 keeps the
// value's own scale. A result that rounds to zero drops the minus, so -0.04 at one place shows
// 0.0. Padding stops at 31 places even when that gives more than 31 digits, as the 40-place case
// shows.
TEST(DecimalText, ToCharsRoundsPadsAndNeverShowsMinusZero) {
  const CharsCase cases[] = {
      {"2.345", 2, "2.35"},
      {"-2.345", 2, "-2.35"},
      {"2.344", 2, "2.34"},
      {"1.5", 3, "1.500"},
      {"0.05", 1, "0.1"},
      {"-0.04", 1, "0.0"},
      {"-0.05", 1, "-0.1"},
      {"9.995", 2, "10.00"},
      {"0.5", 0, "1"},
      {"-0.5", 0, "-1"},
      {"2.5", 0, "3"},
      {"0", 2, "0.00"},
      {"0.0000000000000000000000000000001", -1, "0.0000000000000000000000000000001"},
      {"1234567890123456789012345678901", 2, "1234567890123456789012345678901.00"},
      {"-1234567890123456789012345678901", 40,
       "-1234567890123456789012345678901.0000000000000000000000000000000"},
      {"-0.1234567890123456789012345678901", -1, "-0.1234567890123456789012345678901"},
  };
  for (const auto& c : cases) {
    char buf[Decimal::kCharsBuffer];
    const size_t n = D(c.value).to_chars(buf, sizeof buf, c.places);
    EXPECT_EQ(std::string(buf, n), c.shown) << c.value << " @" << c.places;
    // When there is room, a NUL follows the written characters.
    EXPECT_EQ(buf[n], '\0');
  }
}

TEST(DecimalText, ToCharsReportsASmallBuffer) {
  char buf[8];
  std::fill(std::begin(buf), std::end(buf), 'x');
  // A return of 0 means the buffer was too small.
  EXPECT_EQ(D("-1234.567").to_chars(buf, 8), 0u);   // needs 9
  EXPECT_EQ(D("-123.567").to_chars(buf, 8), 8u);    // fits exactly, no NUL
  EXPECT_EQ(std::string(buf, 8), "-123.567");
  EXPECT_EQ(D("1").to_chars(buf, 0), 0u);
}

// --- rounding -----------------------------------------------------------------------

TEST(DecimalRounding, HalfAwayFromZeroAndTruncation) {
  // rounded(-3) turns 1.25 into 1, the same as 0 places, and 99 places pad only to 31. Unlike
  // to_chars, rounded leaves the value as it is when padding would take it past 31 digits.
  const CharsCase rounded[] = {
      {"2.345", 2, "2.35"},   {"-2.345", 2, "-2.35"}, {"2.3449", 2, "2.34"},
      {"1.5", 0, "2"},        {"2.5", 0, "3"},        {"-2.5", 0, "-3"},
      {"-0.004", 2, "0.00"},  {"1.5", 4, "1.5000"},   {"7", 2, "7.00"},
      {"1.25", -3, "1"},      {"0.5", 99, "0.5000000000000000000000000000000"},
      // Padding that would leave 31 digits keeps the value as it is.
      {"1234567890123456789012345678901", 2, "1234567890123456789012345678901"},
  };
  for (const auto& c : rounded) EXPECT_EQ(D(c.value).rounded(c.places).to_string(), c.shown) << c.value;
  // truncated cuts toward zero and pads, so -2.349 becomes -2.34 and 3 becomes 3.0.
  const CharsCase truncated[] = {{"-2.349", 2, "-2.34"}, {"2.999", 0, "2"}, {"-0.009", 2, "0.00"}, {"3", 1, "3.0"}};
  for (const auto& c : truncated) EXPECT_EQ(D(c.value).truncated(c.places).to_string(), c.shown) << c.value;
  // A value that rounds to zero has no minus sign.
  EXPECT_FALSE(D("-0.004").rounded(2).is_negative());
}

// --- arithmetic ---------------------------------------------------------------------

enum class Flag { None, Overflow, DivByZero };

struct OpCase {
  const char* a;
  char op;
  const char* b;
  const char* result;  // to_string() of the result; "0" for a flagged case
  Flag flag;
};

// A sum keeps the larger scale (-1.5 + 1.5 shows 0.0) and a product the sum of the scales (-2 ×
// 3.5 shows -7.0), while these quotients show no trailing zeros (99.99 / 99.99 shows 1). Digits
// past 31 significant digits or 31 places are rounded half away from zero, so
// 1000000000000000000000000000000 + 0.5 ends in 1. A result with more than 31 integer digits is 0
// and sets the overflow flag.
TEST(DecimalArithmetic, ExactResultsCutTo31Digits) {
  const OpCase cases[] = {
      {"1.1", '+', "2.25", "3.35", Flag::None},
      {"-1.5", '+', "1.5", "0.0", Flag::None},
      {"0.1", '+', "-0.25", "-0.15", Flag::None},
      {"9999999999999999999999999999999", '+', "1", "0", Flag::Overflow},
      {"1000000000000000000000000000000", '+', "0.4", "1000000000000000000000000000000", Flag::None},
      {"1000000000000000000000000000000", '+', "0.5", "1000000000000000000000000000001", Flag::None},
      {"-1000000000000000000000000000000", '+', "-0.5", "-1000000000000000000000000000001", Flag::None},
      {"999999999999999999999999999999.9", '+', "0.05", "1000000000000000000000000000000", Flag::None},
      {"0.0000000000000000000000000000001", '+', "1", "1.000000000000000000000000000000", Flag::None},
      {"1", '-', "0.0000000000000000000000000000001", "0.9999999999999999999999999999999", Flag::None},
      {"-5", '-', "-5", "0", Flag::None},
      {"123.45", '-', "123.456", "-0.006", Flag::None},
      {"-9999999999999999999999999999999", '-', "1", "0", Flag::Overflow},
      {"1.5", '*', "1.5", "2.25", Flag::None},
      {"-2", '*', "3.5", "-7.0", Flag::None},
      {"1111111111111111111111111111111", '*', "0.0000000000000000000000000000009",
       "0.9999999999999999999999999999999", Flag::None},
      {"9999999999999999999999999999999", '*', "9999999999999999999999999999999", "0", Flag::Overflow},
      {"0.9999999999999999999999999999999", '*', "0.9999999999999999999999999999999",
       "0.9999999999999999999999999999998", Flag::None},
      {"10000000000000000", '*', "10000000000000000", "0", Flag::Overflow},
      {"0.0000000000000001", '*', "0.0000000000000001", "0.0000000000000000000000000000000", Flag::None},
      {"0.0000000000000005", '*', "0.0000000000000001", "0.0000000000000000000000000000001", Flag::None},
      {"-0.0000000000000005", '*', "0.0000000000000001", "-0.0000000000000000000000000000001", Flag::None},
      {"123456789.123456789", '*', "987654321.987654321", "121932631356500531.3472031691126", Flag::None},
      // The rounding carries into a 32nd digit: one place less, or overflow at none.
      {"9.090909090909090909090909090909", '*', "1.1", "10.00000000000000000000000000000", Flag::None},
      {"9090909090909090909090909090909", '*', "1.1", "0", Flag::Overflow},
      {"-0", '*', "-5", "0", Flag::None},
      {"1", '/', "3", "0.3333333333333333333333333333333", Flag::None},
      {"2", '/', "3", "0.6666666666666666666666666666667", Flag::None},
      {"-1", '/', "3", "-0.3333333333333333333333333333333", Flag::None},
      {"-2", '/', "3", "-0.6666666666666666666666666666667", Flag::None},
      {"2", '/', "-3", "-0.6666666666666666666666666666667", Flag::None},
      {"10", '/', "3", "3.333333333333333333333333333333", Flag::None},
      {"1", '/', "4", "0.25", Flag::None},
      {"6", '/', "3", "2", Flag::None},
      {"-7", '/', "2", "-3.5", Flag::None},
      {"99.99", '/', "99.99", "1", Flag::None},
      {"1", '/', "7", "0.1428571428571428571428571428571", Flag::None},
      {"1", '/', "0", "0", Flag::DivByZero},
      {"0", '/', "0", "0", Flag::DivByZero},
      {"1", '/', "0.000", "0", Flag::DivByZero},
      {"0", '/', "5", "0", Flag::None},
      {"1000000000000000000000000000000", '/', "0.01", "0", Flag::Overflow},
      {"1", '/', "9999999999999999999999999999999", "0.0000000000000000000000000000001", Flag::None},
      {"9999999999999999999999999999999", '/', "0.5", "0", Flag::Overflow},
      {"9999999999999999999999999999999", '/', "3", "3333333333333333333333333333333", Flag::None},
      {"1234567890123456789012345678901", '/', "1234567890123456789", "1000000000000.00000001", Flag::None},
      {"0.0000000000000000000000000000001", '/', "3", "0", Flag::None},
      {"0.0000000000000000000000000000002", '/', "3", "0.0000000000000000000000000000001", Flag::None},
      {"100", '/', "0.0000000000000000000000000000001", "0", Flag::Overflow},
      {"5", '/', "0.0000000000000000000000000000001", "0", Flag::Overflow},
      {"2", '/', "0.0000000000000000000000000000003", "6666666666666666666666666666667", Flag::None},
      {"0.0000000001", '/', "7", "0.0000000000142857142857142857143", Flag::None},
      // Long divisors: the long division runs in short chunks.
      {"9999999999999999998", '/', "9999999999999999999", "0.9999999999999999999", Flag::None},
      {"1234567890123456789012345678901", '/', "9876543210987654321098765432109",
       "0.1249999988609375000142382812498", Flag::None},
      {"-0.9876543210987654321098765432109", '/', "0.1234567890123456789012345678901",
       "-8.00000007290000066339000603685", Flag::None},
      // An exact half in the first digit cut off rounds away from zero.
      {"0.0000000000000000000000000000001", '/', "2", "0.0000000000000000000000000000001", Flag::None},
      {"-0.0000000000000000000000000000001", '/', "2", "-0.0000000000000000000000000000001", Flag::None},
      {"9999999999999999999999999999999", '/', "20", "500000000000000000000000000000", Flag::None},
      {"9999999999999999999999999999999", '/', "2", "5000000000000000000000000000000", Flag::None},
  };
  for (const auto& c : cases) {
    const Decimal a = D(c.a), b = D(c.b);
    bool overflow = false, dz = false;
    Decimal r;
    switch (c.op) {
      case '+': r = Decimal::add(a, b, &overflow); break;
      case '-': r = Decimal::sub(a, b, &overflow); break;
      case '*': r = Decimal::mul(a, b, &overflow); break;
      default: r = Decimal::div(a, b, &dz, &overflow); break;
    }
    const std::string what = std::string(c.a) + ' ' + c.op + ' ' + c.b;
    EXPECT_EQ(r.to_string(), c.result) << what;
    // Each flag must be set exactly when the table expects it, and a flagged result is zero.
    EXPECT_EQ(overflow, c.flag == Flag::Overflow) << what;
    EXPECT_EQ(dz, c.flag == Flag::DivByZero) << what;
    // A zero result must never show a minus sign.
    if (r.is_zero()) { EXPECT_FALSE(r.is_negative()) << what; }
  }
}

TEST(DecimalArithmetic, OperatorsAgreeWithTheNamedFunctions) {
  const Decimal a = D("12.5"), b = D("-0.3");
  EXPECT_EQ(a + b, D("12.2"));
  EXPECT_EQ(a - b, D("12.8"));
  EXPECT_EQ(a * b, D("-3.75"));
  // Division through the operator rounds to 31 significant digits like div, so 12.5 / -0.3 keeps 2
  // integer digits and 29 places.
  EXPECT_EQ((a / b).to_string(), "-41.66666666666666666666666666667");
  EXPECT_EQ(-a, D("-12.5"));
  // Dividing by a default-constructed Decimal must give zero, not fail.
  EXPECT_TRUE((a / Decimal()).is_zero());
}

// Random values of few digits, where no operation has to round: the operations must
// undo one another exactly.
TEST(DecimalArithmetic, InversesHoldWhereNothingRounds) {
  std::mt19937_64 rng(11);
  // Coefficients within ±10^12, scaled down by 10^k for k from 0 to 7, have at most 13 digits and
  // 7 places. Sums then stay within 14 digits, and products within 26 digits and 14 places, all
  // inside 31, so nothing rounds.
  auto random_value = [&] {
    const int64_t coef = static_cast<int64_t>(rng() % 2000000000000ULL) - 1000000000000LL;
    Decimal d = Decimal::div(Decimal::from_long(coef), Decimal::from_long(static_cast<int64_t>(std::pow(10, rng() % 8))));
    return d;
  };
  for (int i = 0; i < 5000; ++i) {
    const Decimal a = random_value(), b = random_value();
    // overflow starts true, so the asserts show that add and mul clear it.
    bool overflow = true;
    const Decimal sum = Decimal::add(a, b, &overflow);
    ASSERT_FALSE(overflow);
    EXPECT_EQ(Decimal::sub(sum, b), a) << a.to_string() << " " << b.to_string();
    const Decimal product = Decimal::mul(a, b, &overflow);
    ASSERT_FALSE(overflow);
    // The exact quotient is a itself, with at most 13 digits, so the rounding in div cannot change
    // it.
    if (!b.is_zero()) { EXPECT_EQ(Decimal::div(product, b), a) << a.to_string() << " " << b.to_string(); }
    // Swapping the operands must flip the sign of the comparison.
    EXPECT_EQ(Decimal::compare(a, b), -Decimal::compare(b, a));
  }
}

// --- comparison ---------------------------------------------------------------------

TEST(DecimalCompare, NumericRegardlessOfScale) {
  // Comparison and == use only the numeric value, so 1.50 equals 1.5 and -0.00 equals 0.
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } const cases[] = {
      {"1.50", "1.5", 0},
      {"-0.00", "0", 0},
      {"10", "9.99999", 1},
      {"0.1", "0.01", 1},
      {"-0.1", "-0.01", -1},
      {"-1", "0", -1},
      {"1000000000000000000000000000000", "0.0000000000000000000000000000001", 1},
      {"0.0000000000000000000000000000001", "0", 1},
      {"123.4500", "123.45", 0},
      {"123.4501", "123.45", 1},
      {"9999999999999999999999999999999", "999999999999999999999999999999.9", 1},
  };
  for (const auto& c : cases) {
    const int got = Decimal::compare(D(c.a), D(c.b));
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(D(c.a) == D(c.b), c.sign == 0);
  }
  EXPECT_TRUE(D("1.5") < D("1.51"));
  EXPECT_TRUE(D("-2") <= D("-2.0"));
}

// --- integers and doubles -----------------------------------------------------------

TEST(DecimalConvert, Integers) {
  EXPECT_EQ(Decimal::from_long(INT64_MIN).to_string(), "-9223372036854775808");
  EXPECT_EQ(Decimal::from_long(INT64_MAX).to_string(), "9223372036854775807");
  EXPECT_EQ(Decimal::from_long(0).to_string(), "0");
  // to_long truncates toward zero and saturates at the int64 limits.
  EXPECT_EQ(D("12.9").to_long(), 12);
  EXPECT_EQ(D("-12.9").to_long(), -12);
  EXPECT_EQ(D("-9223372036854775808").to_long(), INT64_MIN);
  EXPECT_EQ(D("1000000000000000000000000000000").to_long(), INT64_MAX);
  EXPECT_EQ(D("-1000000000000000000000000000000").to_long(), INT64_MIN);
  EXPECT_EQ(D("0.0000000000000000000000000000009").to_long(), 0);
}

// from_double first takes 15 significant digits of the double, then rounds them to places (-1
// keeps them as they are). So 1.005, whose nearest double lies just below it, still becomes 1.01,
// and 123456789012345678.0 keeps only 123456789012346 followed by zeros. Values that need more
// than 31 integer digits, infinity and NaN all give zero with ok false.
TEST(DecimalConvert, FromDoubleUsesFifteenDigitsThenRounds) {
  struct Case {
    double v;
    int places;
    const char* shown;  // nullptr: not convertible
  } const cases[] = {
      {2.345, 2, "2.35"},
      {-2.345, 2, "-2.35"},
      {1.005, 2, "1.01"},
      {0.1 + 0.2, -1, "0.3"},
      {0.1 + 0.2, 2, "0.30"},
      {1234.56, -1, "1234.56"},
      {-0.0, -1, "0"},
      {0.0, 2, "0.00"},
      {1e15, -1, "1000000000000000"},
      {123456789012345678.0, 0, "123456789012346000"},
      {1e30, -1, "1000000000000000000000000000000"},
      {1e-40, -1, "0"},
      {1.5e-31, -1, "0.0000000000000000000000000000002"},
      {1e31, -1, nullptr},
      {std::numeric_limits<double>::infinity(), -1, nullptr},
      {std::numeric_limits<double>::quiet_NaN(), 2, nullptr},
  };
  for (const auto& c : cases) {
    bool ok = false;
    const Decimal d = Decimal::from_double(c.v, c.places, &ok);
    EXPECT_EQ(ok, c.shown != nullptr) << c.v;
    EXPECT_EQ(d.to_string(), c.shown ? c.shown : "0") << c.v;
  }
}

TEST(DecimalConvert, ToDoubleIsTheNearestDouble) {
  const char* texts[] = {"0.1", "-1234.56", "0.3333333333333333333333333333333", "123456789012345678901234567.89",
                         "9007199254740993", "0.0000000000000000000000000000001", "0"};
  // The result must equal the double that strtod reads from the same text, including
  // 9007199254740993, which lies between two doubles.
  for (const char* t : texts) EXPECT_EQ(D(t).to_double(), std::strtod(t, nullptr)) << t;
}

}  // namespace
}  // namespace vel
