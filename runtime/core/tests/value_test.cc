// Typed field access: every runtime type loaded, stored, cleared and compared in a
// record buffer whose fields sit at odd (unaligned) offsets, as real records have.
#include "runtime/core/value.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace vel {
namespace {

// Fixture that hands out fields in one zeroed 2048-byte buffer, each placed one byte past the end
// of the previous field.
class ValueTest : public ::testing::Test {
 protected:
  // A field of the given declaration at an odd offset of the record buffer.
  FieldRef field(Type type, uint32_t size, uint8_t places = 0) {
    // The first field sits at offset 1 of an 8-aligned buffer, so wider types are not naturally
    // aligned there; used_ grows by the size plus one gap byte.
    FieldRef f{type, record_ + 1 + used_, size, places};
    used_ += size + 1;
    // A test whose fields run past the buffer is reported here.
    EXPECT_LT(used_, sizeof record_);
    return f;
  }
  // Gives the field's raw bytes, so stored layouts can be checked directly.
  static std::string bytes(const FieldRef& f) { return std::string(static_cast<const char*>(f.address), f.size); }

  alignas(8) char record_[2048] = {};
  uint32_t used_ = 0;
};

// Parses a decimal literal for the tests and fails the test with that text if it does not parse.
Decimal D(const char* text) {
  Decimal d;
  EXPECT_TRUE(Decimal::parse(text, &d)) << text;
  return d;
}

// --- integers -----------------------------------------------------------------------

TEST_F(ValueTest, IntegersSaturateAtTheirRange) {
  // Each stored value reads back as the clamped integer, and load_text, load_decimal and load_real
  // must give the same number. For example, 300 into a Byte reads 255, -5 into a UShort reads 0,
  // and 2^40 into a Long reads INT32_MAX. Date and Time fields take their values unchanged, like
  // 4-byte integers.
  struct Case {
    Type type;
    uint32_t size;
    int64_t stored;
    int64_t read;
  } const cases[] = {
      {Type::Byte, 1, 300, 255},          {Type::Byte, 1, -1, 0},
      {Type::Byte, 1, 200, 200},          {Type::Short, 2, 40000, 32767},
      {Type::Short, 2, -40000, -32768},   {Type::Short, 2, -5, -5},
      {Type::UShort, 2, -5, 0},           {Type::UShort, 2, 70000, 65535},
      {Type::UShort, 2, 65535, 65535},    {Type::Long, 4, int64_t{1} << 40, INT32_MAX},
      {Type::Long, 4, -(int64_t{1} << 40), INT32_MIN},
      {Type::ULong, 4, 4294967295, 4294967295},
      {Type::ULong, 4, 5000000000, 4294967295},
      {Type::ULong, 4, -1, 0},            {Type::Date, 4, 80000, 80000},
      {Type::Time, 4, 8640000, 8640000},
  };
  for (const auto& c : cases) {
    const FieldRef f = field(c.type, c.size);
    EXPECT_TRUE(store_long(f, c.stored));
    EXPECT_EQ(load_long(f), c.read) << static_cast<int>(c.type) << " " << c.stored;
    EXPECT_EQ(load_text(f), std::to_string(c.read));
    EXPECT_EQ(load_decimal(f), Decimal::from_long(c.read));
    EXPECT_EQ(load_real(f), static_cast<double>(c.read));
  }
}

TEST_F(ValueTest, FractionsRoundHalfAwayFromZeroIntoIntegers) {
  // Rounding is half away from zero, and then the integer range applies: 254.5 rounds to 255,
  // 255.5 rounds to 256 and is clamped to 255, -0.4 rounds to 0, and -1.5 rounds to -2.
  struct Case {
    Type type;
    uint32_t size;
    const char* value;
    int64_t read;
  } const cases[] = {
      {Type::Long, 4, "2.5", 3},    {Type::Long, 4, "-2.5", -3},  {Type::Long, 4, "2.49", 2},
      {Type::Byte, 1, "254.5", 255}, {Type::Byte, 1, "255.5", 255}, {Type::Byte, 1, "-0.4", 0},
      {Type::Short, 2, "-1.5", -2}, {Type::ULong, 4, "1e20", 4294967295},
  };
  for (const auto& c : cases) {
    const FieldRef f = field(c.type, c.size);
    Decimal v;
    ASSERT_TRUE(Decimal::parse_scientific(c.value, &v));
    EXPECT_TRUE(store_decimal(f, v));
    EXPECT_EQ(load_long(f), c.read) << c.value;
    // The same value passed as a double must round the same way.
    EXPECT_TRUE(store_real(f, v.to_double()));
    EXPECT_EQ(load_long(f), c.read) << c.value << " as a double";
  }
  const FieldRef f = field(Type::Long, 4);
  store_long(f, 7);
  // NaN is refused and the field keeps 7, but an infinity is clamped like any other out-of-range
  // value.
  EXPECT_FALSE(store_real(f, std::nan("")));
  EXPECT_EQ(load_long(f), 7);
  EXPECT_TRUE(store_real(f, -std::numeric_limits<double>::infinity()));
  EXPECT_EQ(load_long(f), INT32_MIN);
}

// --- reals --------------------------------------------------------------------------

TEST_F(ValueTest, RealsAndTheirText) {
  const FieldRef real = field(Type::Real, 8), sreal = field(Type::SReal, 4);
  // A Real field's text shows 15 significant digits, so one third prints fifteen 3s and 0.1+0.2
  // prints 0.3.
  EXPECT_TRUE(store_decimal(real, Decimal::div(D("1"), D("3"))));
  EXPECT_DOUBLE_EQ(load_real(real), 1.0 / 3);
  EXPECT_EQ(load_text(real), "0.333333333333333");
  EXPECT_TRUE(store_real(real, 0.1 + 0.2));
  EXPECT_EQ(load_text(real), "0.3");
  EXPECT_EQ(load_decimal(real).to_string(), "0.3");
  EXPECT_TRUE(store_real(real, -1e300));
  EXPECT_EQ(load_text(real), "-1e+300");
  // A Real read as an integer is clamped to the 64-bit range, not to 32 bits.
  EXPECT_EQ(load_long(real), INT64_MIN);
  // Number text may have blanks around it and a trailing minus sign; text that is not a number is
  // refused and leaves the field unchanged.
  EXPECT_TRUE(store_text(real, " 1e300 "));
  EXPECT_EQ(load_real(real), 1e300);
  EXPECT_TRUE(store_text(real, "12.5-"));
  EXPECT_EQ(load_real(real), -12.5);
  EXPECT_FALSE(store_text(real, "twelve"));
  EXPECT_EQ(load_real(real), -12.5);

  // An SReal holds a float, so the value read back is 0.1f widened, yet its text and decimal forms
  // are the short 0.1.
  EXPECT_TRUE(store_real(sreal, 0.1));
  EXPECT_EQ(load_real(sreal), static_cast<double>(0.1f));
  EXPECT_EQ(load_text(sreal), "0.1");
  EXPECT_EQ(load_decimal(sreal).to_string(), "0.1");
  EXPECT_TRUE(store_real(sreal, 1e300));  // saturates instead of turning infinite
  EXPECT_EQ(load_real(sreal), static_cast<double>(FLT_MAX));
  EXPECT_TRUE(store_long(sreal, -3));
  EXPECT_EQ(load_long(sreal), -3);
}

TEST_F(ValueTest, LegacyRealsHoldIeeeValuesOfTheirSize) {
  // b4wide is a BFloat4 declared 8 bytes long; the checks below show that the declared size, not
  // the type, decides whether a float or a double is stored.
  const FieldRef b4 = field(Type::BFloat4, 4), b8 = field(Type::BFloat8, 8), b4wide = field(Type::BFloat4, 8);
  for (const FieldRef& f : {b4, b8, b4wide}) {
    EXPECT_TRUE(store_real(f, 2.5));
    EXPECT_EQ(load_real(f), 2.5);
    EXPECT_EQ(load_text(f), "2.5");
  }
  float f4;
  // memcpy reads the bytes without an unaligned load.
  std::memcpy(&f4, b4.address, 4);
  EXPECT_EQ(f4, 2.5f);
  double d8;
  std::memcpy(&d8, b4wide.address, 8);
  EXPECT_EQ(d8, 2.5);
}

// --- DECIMAL ------------------------------------------------------------------------

TEST_F(ValueTest, DecimalFieldsRoundToTheirPlacesAndRefuseOverflow) {
  for (Type t : {Type::Decimal, Type::PDecimal}) {
    // Five bytes with 2 places, stored with the same bytes by both decimal kinds. 1234.567 is
    // rounded to 1234.57 when stored, load_long drops the fraction, and -2.345 is stored as -2.35.
    const FieldRef f = field(t, 5, 2);
    EXPECT_TRUE(store_text(f, "1234.567"));
    EXPECT_EQ(bytes(f), std::string("\x00\x00\x12\x34\x57", 5));
    EXPECT_EQ(load_text(f), "1234.57");
    EXPECT_EQ(load_long(f), 1234);
    EXPECT_DOUBLE_EQ(load_real(f), 1234.57);
    EXPECT_TRUE(store_real(f, -2.345));
    EXPECT_EQ(load_text(f), "-2.35");
    EXPECT_TRUE(store_long(f, 7));
    EXPECT_EQ(load_text(f), "7.00");
    EXPECT_TRUE(store_text(f, "1.5e2"));
    EXPECT_EQ(load_text(f), "150.00");
    // 9 digits with 2 places: at most 9999999.99.
    EXPECT_FALSE(store_long(f, 10000000));
    // 9999999.995 would round up to 10000000.00, which does not fit, so it is refused, while
    // 9999999.994 rounds down and is accepted. Every refused store, including NaN and text with a
    // comma, leaves 150.00 in place.
    EXPECT_FALSE(store_decimal(f, D("9999999.995")));
    EXPECT_FALSE(store_real(f, std::nan("")));
    EXPECT_FALSE(store_text(f, "12,50"));
    EXPECT_EQ(load_text(f), "150.00");
    EXPECT_TRUE(store_decimal(f, D("9999999.994")));
    EXPECT_EQ(load_text(f), "9999999.99");
  }
}

// --- text kinds ---------------------------------------------------------------------

TEST_F(ValueTest, TextKindsStoreAndLoad) {
  const FieldRef str = field(Type::String, 6), cstr = field(Type::CString, 6), pstr = field(Type::PString, 6);
  const FieldRef astr = field(Type::AString, 4), group = field(Type::Group, 4), memo = field(Type::Memo, 8);
  // String, AString, Group and Memo pad with blanks and load with the padding. CString keeps its
  // last byte for the NUL and fills the rest with NULs. PString puts the length in the first byte
  // and fills with NULs, so a six-byte CString or PString holds at most five characters. Memo
  // bytes above 127 are stored as given.
  struct Case {
    FieldRef f;
    const char* text;
    std::string stored;  // the field's bytes
    const char* loaded;
  } const cases[] = {
      {str, "abc", "abc   ", "abc   "},
      {str, "abcdefgh", "abcdef", "abcdef"},
      {cstr, "abc", std::string("abc\0\0\0", 6), "abc"},
      {cstr, "abcdefgh", std::string("abcde\0", 6), "abcde"},
      {pstr, "abc", std::string("\x03" "abc\0\0", 6), "abc"},
      {pstr, "abcdefgh", std::string("\x05" "abcde", 6), "abcde"},
      {astr, "xy", "xy  ", "xy  "},
      {group, "g", "g   ", "g   "},
      {memo, "\xe8\x9a\x9e", "\xe8\x9a\x9e     ", "\xe8\x9a\x9e     "},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(store_text(c.f, c.text));
    EXPECT_EQ(bytes(c.f), c.stored) << c.text;
    EXPECT_EQ(load_text(c.f), c.loaded) << c.text;
  }
}

TEST_F(ValueTest, NumbersIntoTextFieldsAreNeverCut) {
  const FieldRef str = field(Type::String, 6), cstr = field(Type::CString, 6), pstr = field(Type::PString, 4);
  // A decimal keeps its written places, so -1.50 is stored as five characters rather than -1.5.
  EXPECT_TRUE(store_decimal(str, D("-1.50")));
  EXPECT_EQ(bytes(str), "-1.50 ");
  EXPECT_TRUE(store_long(cstr, 12345));
  EXPECT_EQ(bytes(cstr), std::string("12345\0", 6));
  // 2.5 needs three characters, which a four-byte PString holds after its length byte.
  EXPECT_TRUE(store_real(pstr, 2.5));
  EXPECT_EQ(load_text(pstr), "2.5");
  // One character too many: refused, the field keeps its value.
  EXPECT_FALSE(store_long(str, 1234567));
  // A six-byte CString takes five characters, so six digits are one too many; a four-byte PString
  // takes three, so 12.50 is refused.
  EXPECT_FALSE(store_long(cstr, 123456));
  EXPECT_FALSE(store_decimal(pstr, D("12.50")));
  // An infinity is refused too.
  EXPECT_FALSE(store_real(str, std::numeric_limits<double>::infinity()));
  EXPECT_EQ(bytes(str), "-1.50 ");
  EXPECT_EQ(load_text(cstr), "12345");
  EXPECT_EQ(load_text(pstr), "2.5");
}

TEST_F(ValueTest, TextKindsReadAsNumbers) {
  struct Case {
    Type type;
    const char* text;
    const char* value;
  } const cases[] = {
      {Type::String, "  12.5", "12.5"}, {Type::CString, "-3", "-3"},   {Type::PString, "1e3", "1000"},
      {Type::String, "junk", "0"},      {Type::CString, "", "0"},      {Type::String, "12.50-", "-12.50"},
  };
  for (const auto& c : cases) {
    // Text fields read as decimals accept leading blanks, exponents and a trailing minus, and the
    // written places are kept; empty text and text that is not a number read as 0.
    const FieldRef f = field(c.type, 10);
    store_text(f, c.text);
    EXPECT_EQ(load_decimal(f).to_string(), c.value) << c.text;
  }
  const FieldRef big = field(Type::String, 10);
  store_text(big, "1e300");
  EXPECT_EQ(load_real(big), 1e300);
  EXPECT_EQ(load_long(big), 0);  // beyond the decimal range
}

TEST_F(ValueTest, NumericFieldsTakeText) {
  const FieldRef l = field(Type::Long, 4), d = field(Type::Date, 4), b = field(Type::Byte, 1);
  // Blanks around the digits are allowed, but a blank between them and empty text are not, and
  // both failures keep 42.
  EXPECT_TRUE(store_text(l, "  42 "));
  EXPECT_EQ(load_long(l), 42);
  EXPECT_FALSE(store_text(l, "4 2"));
  EXPECT_FALSE(store_text(l, ""));
  EXPECT_EQ(load_long(l), 42);
  EXPECT_TRUE(store_text(d, "80000"));
  EXPECT_EQ(load_long(d), 80000);
  // Text is clamped like a number: 999 into a Byte reads 255.
  EXPECT_TRUE(store_text(b, "999"));
  EXPECT_EQ(load_long(b), 255);
}

TEST_F(ValueTest, BlobIsPlainBytes) {
  const FieldRef blob = field(Type::Blob, 4);
  EXPECT_FALSE(is_text_type(Type::Blob));
  EXPECT_FALSE(is_numeric_type(Type::Blob));
  // Text goes into a Blob padded with NULs, while a number is refused.
  EXPECT_TRUE(store_text(blob, "ab"));
  EXPECT_EQ(bytes(blob), std::string("ab\0\0", 4));
  EXPECT_FALSE(store_long(blob, 1));
  EXPECT_FALSE(is_cleared(blob));
  clear_field(blob);
  EXPECT_TRUE(is_cleared(blob));
  EXPECT_EQ(bytes(blob), std::string(4, '\0'));
}

// --- clear and is_cleared -----------------------------------------------------------

TEST_F(ValueTest, ClearGivesEachTypeItsEmptyValue) {
  struct Case {
    Type type;
    uint32_t size;
    uint8_t places;
    char fill;  // the byte every position holds after clear_field
  } const cases[] = {
      {Type::Byte, 1, 0, 0},   {Type::Short, 2, 0, 0},   {Type::UShort, 2, 0, 0},  {Type::Date, 4, 0, 0},
      {Type::Time, 4, 0, 0},   {Type::Long, 4, 0, 0},    {Type::ULong, 4, 0, 0},   {Type::SReal, 4, 0, 0},
      {Type::Real, 8, 0, 0},   {Type::BFloat4, 4, 0, 0}, {Type::BFloat8, 8, 0, 0}, {Type::Decimal, 6, 2, 0},
      {Type::PDecimal, 3, 0, 0}, {Type::String, 5, 0, ' '}, {Type::CString, 5, 0, 0}, {Type::PString, 5, 0, 0},
      {Type::Memo, 5, 0, ' '}, {Type::Group, 5, 0, ' '}, {Type::AString, 5, 0, ' '},
  };
  for (const auto& c : cases) {
    const FieldRef f = field(c.type, c.size, c.places);
    std::memset(f.address, 0x11, c.size);  // a value of every type, none of them empty
    EXPECT_FALSE(is_cleared(f)) << static_cast<int>(c.type);
    clear_field(f);
    // After clearing, every byte is the fill value: blanks for String, Memo, Group and AString,
    // zeros for every other type. Every cleared field then reads as decimal zero.
    EXPECT_EQ(bytes(f), std::string(c.size, c.fill)) << static_cast<int>(c.type);
    EXPECT_TRUE(is_cleared(f)) << static_cast<int>(c.type);
    EXPECT_TRUE(load_decimal(f).is_zero());
  }
}

TEST_F(ValueTest, ClearedMeansTheEmptyValueNotSomethingLikeIt) {
  const FieldRef dec = field(Type::Decimal, 3, 2), real = field(Type::Real, 8);
  const FieldRef str = field(Type::String, 3), cstr = field(Type::CString, 4), pstr = field(Type::PString, 4);
  std::memcpy(dec.address, "\xF0\x00\x00", 3);  // negative zero
  // is_cleared compares values, not bytes: a decimal negative zero and a real -0.0 both count as
  // cleared.
  EXPECT_TRUE(is_cleared(dec));
  store_real(real, -0.0);
  EXPECT_TRUE(is_cleared(real));
  std::memcpy(str.address, " \0 ", 3);
  // A String is cleared only when every byte is a blank; one NUL among the blanks is enough to
  // fail.
  EXPECT_FALSE(is_cleared(str));
  store_text(cstr, " ");
  // A blank is content in a CString, so a CString holding one is not cleared.
  EXPECT_FALSE(is_cleared(cstr));
  std::memcpy(pstr.address, "\0xyz", 4);  // length 0 with old bytes behind it
  // For a PString only the length byte decides.
  EXPECT_TRUE(is_cleared(pstr));
}

// --- compare_field ------------------------------------------------------------------

struct CompareCase {
  // a and b go through store_text into two fields of the same declaration. expected is the sign of
  // comparing a with b, and the reverse comparison must give the opposite sign.
  Type type;
  uint32_t size;
  uint8_t places;
  const char* a;
  const char* b;
  bool ignore_case;
  int expected;
};

TEST_F(ValueTest, CompareFieldOrdersEveryType) {
  // Text kinds compare as if padded with blanks, so AB equals AB followed by blanks in both String
  // and CString, and ignore_case decides whether case pairs, the Serbian ones included, compare
  // equal. 4000000000 in a ULong compares above 1.
  const CompareCase cases[] = {
      {Type::Byte, 1, 0, "200", "100", false, 1},
      {Type::Short, 2, 0, "-5", "3", false, -1},
      {Type::UShort, 2, 0, "65535", "1", false, 1},
      {Type::ULong, 4, 0, "4000000000", "1", false, 1},  // unsigned, not negative
      {Type::Long, 4, 0, "-2147483648", "2147483647", false, -1},
      {Type::Date, 4, 0, "80000", "80000", false, 0},
      {Type::Real, 8, 0, "-0.5", "0.25", false, -1},
      {Type::SReal, 4, 0, "1.5", "1.25", false, 1},
      {Type::Decimal, 5, 2, "-1.25", "-1.5", false, 1},
      {Type::PDecimal, 5, 2, "100", "99.99", false, 1},
      {Type::String, 6, 0, "abc", "ABC", false, 1},
      {Type::String, 6, 0, "abc", "ABC", true, 0},
      {Type::String, 6, 0, "AB", "AB   ", false, 0},
      {Type::String, 6, 0, "AB", "ABC", false, -1},
      {Type::CString, 6, 0, "AB", "AB ", false, 0},
      {Type::CString, 6, 0, "ab", "AC", true, -1},
      {Type::PString, 6, 0, "b", "a", false, 1},
      {Type::Group, 4, 0, "x", "y", false, -1},
      {Type::AString, 4, 0, "Q", "q", true, 0},
      // Windows-1250: č/Č, ć/Ć, ž/Ž, š/Š, đ/Đ differ in case only.
      {Type::String, 6, 0, "\xe8" "aj", "\xc8" "AJ", true, 0},
      {Type::String, 6, 0, "\xe8" "aj", "\xc8" "AJ", false, 1},
      {Type::CString, 8, 0, "\xe6\x9e\x9a\xf0", "\xc6\x8e\x8a\xd0", true, 0},
      {Type::CString, 8, 0, "\xe6\x9e\x9a\xf0", "\xc6\x8e\x8a\xd0", false, 1},
      {Type::PString, 8, 0, "\x9a" "a", "\x8a" "b", true, -1},
      {Type::String, 6, 0, "z", "\xe8", true, -1},  // bytes order: z (7A) before Č (C8)
  };
  for (const auto& c : cases) {
    const FieldRef a = field(c.type, c.size, c.places), b = field(c.type, c.size, c.places);
    ASSERT_TRUE(store_text(a, c.a));
    ASSERT_TRUE(store_text(b, c.b));
    // compare_field reads the bytes at the second address through the first field's declaration.
    const int got = compare_field(a, b.address, c.ignore_case);
    EXPECT_EQ((got > 0) - (got < 0), c.expected) << c.a << " vs " << c.b;
    const int back = compare_field(b, a.address, c.ignore_case);
    EXPECT_EQ((back > 0) - (back < 0), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST_F(ValueTest, NanRealsStillGiveATotalOrder) {
  const FieldRef nan = field(Type::Real, 8), nan2 = field(Type::Real, 8), one = field(Type::Real, 8);
  store_real(nan, std::nan(""));
  store_real(nan2, -std::nan(""));
  store_real(one, -1e308);
  // NaN sorts below every other real, even -1e308, and two NaNs of opposite sign compare equal, so
  // comparing these Real fields always gives a definite order.
  EXPECT_LT(compare_field(nan, one.address), 0);
  EXPECT_GT(compare_field(one, nan.address), 0);
  EXPECT_EQ(compare_field(nan, nan2.address), 0);
}

// --- the rest of the contract -------------------------------------------------------

TEST_F(ValueTest, TypeClasses) {
  // Each listed type falls in exactly one of the two classes; Blob, which is in neither, is
  // checked in the Blob test.
  for (Type t : {Type::String, Type::CString, Type::PString, Type::AString, Type::Group, Type::Memo}) {
    EXPECT_TRUE(is_text_type(t));
    EXPECT_FALSE(is_numeric_type(t));
  }
  for (Type t : {Type::Byte, Type::Short, Type::UShort, Type::Date, Type::Time, Type::Long, Type::ULong,
                 Type::SReal, Type::Real, Type::Decimal, Type::PDecimal, Type::BFloat4, Type::BFloat8}) {
    EXPECT_TRUE(is_numeric_type(t));
    EXPECT_FALSE(is_text_type(t));
  }
}

TEST_F(ValueTest, NullAddressIsHarmless) {
  // A field with no address reads as zero or empty text and refuses every store; clearing it does
  // nothing, and is_cleared reports true.
  const FieldRef none{Type::Long, nullptr, 4, 0};
  EXPECT_EQ(load_long(none), 0);
  EXPECT_EQ(load_real(none), 0);
  EXPECT_TRUE(load_decimal(none).is_zero());
  EXPECT_EQ(load_text(none), "");
  EXPECT_FALSE(store_long(none, 1));
  EXPECT_FALSE(store_text(none, "1"));
  clear_field(none);
  EXPECT_TRUE(is_cleared(none));
}

}  // namespace
}  // namespace vel
