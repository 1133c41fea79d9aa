// VariantChangeType: the conversions the parameter API and the safe-array class
// rely on, as tables of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ole/convert.h"
#include "ole/tests/test_util.h"

namespace vel::ole {
namespace {

using testing::Var;

// One row of the table: the source text, the target type, the expected HRESULT and the result's
// text when the conversion succeeds.
struct TextCase {
  const char* text;
  VARTYPE to;
  HRESULT hr;
  const char* back;  // the result converted back to text (when hr is S_OK)
};

// gtest uses this PrintTo to name a failing parameter by its text and target type.
void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.text << "\" -> " << vartype_name(c.to); }

class TextConversion : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextConversion, ConvertsAndReadsBack) {
  const TextCase& c = GetParam();
  Var src, dst;
  testing::set_text(&src.v, c.text);
  // The destination starts as VT_I4 12345 so that a failed conversion can be seen to leave it
  // untouched.
  dst.v.vt = VT_I4;
  dst.v.lVal = 12345;  // a failed conversion leaves it
  const HRESULT hr = VariantChangeType(&dst.v, &src.v, 0, c.to);
  ASSERT_EQ(hr, c.hr) << c.text << " -> " << vartype_name(c.to);
  if (failed(hr)) {
    EXPECT_EQ(dst.v.vt, VT_I4);
    EXPECT_EQ(dst.v.lVal, 12345);
    return;
  }
  EXPECT_EQ(dst.v.vt, c.to);
  std::string back;
  // The expected text is variant_to_text's formatting of the result, so "-1.5e20" reads back as
  // "-1.5e+20" and "1.2.2024" as "01.02.2024".
  ASSERT_TRUE(variant_to_text(dst.v, &back));
  EXPECT_EQ(back, c.back) << c.text << " -> " << vartype_name(c.to);
}

// Examples traced from the rows: "2.5" and "-2.5" go to 3 and -3 (away from zero, not to even);
// 32768 overflows VT_I2 while 32767 fits; "12.34565" in currency keeps four places as 12.3457;
// "29.02.2023" is refused because 2023 has no 29 February, while "29.02.2024" is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextConversion,
    ::testing::Values(
        // integers: blanks ignored, half away from zero, range checked per type
        TextCase{"42", VT_I4, S_OK, "42"}, TextCase{"  -7 ", VT_I2, S_OK, "-7"},
        TextCase{"2.5", VT_I4, S_OK, "3"}, TextCase{"-2.5", VT_I4, S_OK, "-3"},
        TextCase{"1e3", VT_I4, S_OK, "1000"}, TextCase{"32767", VT_I2, S_OK, "32767"},
        TextCase{"32768", VT_I2, DISP_E_OVERFLOW, ""}, TextCase{"-1", VT_UI1, DISP_E_OVERFLOW, ""},
        TextCase{"255", VT_UI1, S_OK, "255"}, TextCase{"2147483648", VT_I4, DISP_E_OVERFLOW, ""},
        TextCase{"9223372036854775807", VT_I8, S_OK, "9223372036854775807"},
        TextCase{"12abc", VT_I4, DISP_E_TYPEMISMATCH, ""}, TextCase{"", VT_I4, DISP_E_TYPEMISMATCH, ""},
        TextCase{"True", VT_I4, DISP_E_TYPEMISMATCH, ""},
        // reals
        TextCase{"0.1", VT_R8, S_OK, "0.1"}, TextCase{"-1.5e20", VT_R8, S_OK, "-1.5e+20"},
        TextCase{"0.1", VT_R4, S_OK, "0.1"}, TextCase{"1e39", VT_R4, DISP_E_OVERFLOW, ""},
        TextCase{"1,5", VT_R8, DISP_E_TYPEMISMATCH, ""},
        // currency: exact, four places, half away from zero
        TextCase{"12.34565", VT_CY, S_OK, "12.3457"}, TextCase{"-0.00005", VT_CY, S_OK, "-0.0001"},
        TextCase{"922337203685477.5807", VT_CY, S_OK, "922337203685477.5807"},
        TextCase{"922337203685477.5808", VT_CY, DISP_E_OVERFLOW, ""}, TextCase{"100", VT_CY, S_OK, "100"},
        // booleans
        TextCase{"true", VT_BOOL, S_OK, "True"}, TextCase{"FALSE", VT_BOOL, S_OK, "False"},
        TextCase{"0", VT_BOOL, S_OK, "False"}, TextCase{"-3", VT_BOOL, S_OK, "True"},
        TextCase{"yes", VT_BOOL, DISP_E_TYPEMISMATCH, ""},
        // dates and times
        TextCase{"15.03.2024", VT_DATE, S_OK, "15.03.2024"}, TextCase{"1.2.2024", VT_DATE, S_OK, "01.02.2024"},
        TextCase{"2024-03-15 13:45", VT_DATE, S_OK, "15.03.2024 13:45:00"},
        TextCase{"29.02.2024 23:59:59", VT_DATE, S_OK, "29.02.2024 23:59:59"},
        TextCase{"09:05:07", VT_DATE, S_OK, "09:05:07"}, TextCase{"29.02.2023", VT_DATE, DISP_E_TYPEMISMATCH, ""},
        TextCase{"31.12.9999", VT_DATE, S_OK, "31.12.9999"}, TextCase{"01.01.0099", VT_DATE, DISP_E_TYPEMISMATCH, ""},
        TextCase{"24:00", VT_DATE, DISP_E_TYPEMISMATCH, ""}, TextCase{"15.03.2024 x", VT_DATE, DISP_E_TYPEMISMATCH, ""},
        TextCase{"28.12.1800", VT_DATE, S_OK, "28.12.1800"},
        // text to text keeps Serbian letters (Windows-1250)
        TextCase{"\xC8" "a\xE8" "ak \x9A\x9E", VT_BSTR, S_OK, "\xC8" "a\xE8" "ak \x9A\x9E"}));

// value is a double that set_number writes into the source as the source's own type.
struct NumberCase {
  VARTYPE from;
  double value;  // stored into the source as its type
  VARTYPE to;
  HRESULT hr;
  const char* text;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << vartype_name(c.from) << " " << c.value << " -> " << vartype_name(c.to);
}

class NumberConversion : public ::testing::TestWithParam<NumberCase> {};

// For VT_CY the double goes straight into the int64 field, which counts ten-thousandths, so 123456
// means 12.3456 and 125000 means 12.5. Types not listed keep a zero value with only vt set.
void set_number(VARIANT* v, VARTYPE vt, double x) {
  VariantInit(v);
  v->vt = vt;
  switch (vt) {
    case VT_I2: v->iVal = static_cast<int16_t>(x); break;
    case VT_I4: v->lVal = static_cast<int32_t>(x); break;
    case VT_R4: v->fltVal = static_cast<float>(x); break;
    case VT_R8: v->dblVal = x; break;
    case VT_DATE: v->date = x; break;
    case VT_CY: v->cyVal.int64 = static_cast<int64_t>(x); break;
    case VT_BOOL: v->boolVal = x != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_UI1: v->bVal = static_cast<uint8_t>(x); break;
    default: break;
  }
}

// The text is checked only for expected successes; a failing row stops after comparing the
// HRESULT.
TEST_P(NumberConversion, ConvertsBetweenNumericTypes) {
  const NumberCase& c = GetParam();
  Var src, dst;
  set_number(&src.v, c.from, c.value);
  ASSERT_EQ(VariantChangeType(&dst.v, &src.v, 0, c.to), c.hr) << vartype_name(c.from) << " -> " << vartype_name(c.to);
  if (failed(c.hr)) return;
  std::string text;
  ASSERT_TRUE(variant_to_text(dst.v, &text));
  EXPECT_EQ(text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberConversion,
    ::testing::Values(NumberCase{VT_R8, 2.5, VT_I4, S_OK, "3"}, NumberCase{VT_R8, -0.5, VT_I2, S_OK, "-1"},
                      NumberCase{VT_R8, 1e10, VT_I4, DISP_E_OVERFLOW, ""},
                      NumberCase{VT_R8, NAN, VT_I4, DISP_E_OVERFLOW, ""},
                      NumberCase{VT_R8, 1.23456789, VT_CY, S_OK, "1.2346"},
                      NumberCase{VT_CY, 123456, VT_R8, S_OK, "12.3456"},
                      NumberCase{VT_CY, 125000, VT_I4, S_OK, "13"},  // 12.5 away from zero
                      NumberCase{VT_BOOL, 1, VT_I4, S_OK, "-1"}, NumberCase{VT_BOOL, 0, VT_BSTR, S_OK, "False"},
                      NumberCase{VT_I4, 7, VT_BOOL, S_OK, "True"}, NumberCase{VT_I4, 300, VT_UI1, DISP_E_OVERFLOW, ""},
                      NumberCase{VT_I4, 45366, VT_DATE, S_OK, "15.03.2024"},
                      NumberCase{VT_DATE, 45366.5, VT_BSTR, S_OK, "15.03.2024 12:00:00"},
                      NumberCase{VT_DATE, -1.25, VT_BSTR, S_OK, "29.12.1899 06:00:00"},
                      NumberCase{VT_DATE, 0, VT_BSTR, S_OK, "30.12.1899"},
                      NumberCase{VT_I4, 3000000, VT_DATE, DISP_E_OVERFLOW, ""},
                      NumberCase{VT_R4, 0.1f, VT_BSTR, S_OK, "0.1"}, NumberCase{VT_R4, 0.1f, VT_R8, S_OK,
                                                                                 "0.10000000149011612"},
                      NumberCase{VT_UI1, 200, VT_I2, S_OK, "200"}));

// EMPTY converts to any of these types, and to VT_I4 as 0 (checked at 533). NULL converts only to
// NULL or EMPTY. A type code that the conversion does not know gives DISP_E_BADVARTYPE.
TEST(VariantChangeType, EmptyAndNull) {
  Var empty, null, out;
  null.v.vt = VT_NULL;
  const struct {
    VARIANT* src;
    VARTYPE to;
    HRESULT hr;
  } cases[] = {{&empty.v, VT_I4, S_OK},   {&empty.v, VT_BSTR, S_OK},  {&empty.v, VT_BOOL, S_OK},
               {&null.v, VT_I4, DISP_E_TYPEMISMATCH}, {&null.v, VT_BSTR, DISP_E_TYPEMISMATCH},
               {&null.v, VT_NULL, S_OK},  {&null.v, VT_EMPTY, S_OK},  {&empty.v, 0x7F, DISP_E_BADVARTYPE}};
  for (const auto& c : cases) {
    EXPECT_EQ(VariantChangeType(&out.v, c.src, 0, c.to), c.hr) << vartype_name(c.src->vt) << " -> " << c.to;
    // out is cleared between cases, so the string from the EMPTY-to-BSTR case is not left behind.
    VariantClear(&out.v);
  }
  EXPECT_EQ(VariantChangeType(&out.v, &empty.v, 0, VT_I4), S_OK);
  EXPECT_EQ(out.v.lVal, 0);
}

TEST(VariantChangeType, InPlaceAndByReferenceSources) {
  Var v;
  testing::set_text(&v.v, "17");
  const int64_t strings = live_bstrs();
  // With the same variant as source and destination, it is converted in place, and the live count
  // shows the original text freed.
  ASSERT_EQ(VariantChangeType(&v.v, &v.v, 0, VT_I4), S_OK);  // the same variant
  EXPECT_EQ(v.v.vt, VT_I4);
  EXPECT_EQ(v.v.lVal, 17);
  EXPECT_EQ(live_bstrs(), strings - 1);  // the text was freed

  int32_t target = 99;
  Var ref, out;
  ref.v.vt = VT_I4 | VT_BYREF;
  ref.v.plVal = &target;
  // A by-reference source is followed to the int it points at. Asking for a by-reference result
  // type is refused.
  ASSERT_EQ(VariantChangeType(&out.v, &ref.v, 0, VT_BSTR), S_OK);
  EXPECT_EQ(bstr_to_ansi(out.v.bstrVal), "99");
  EXPECT_EQ(VariantChangeType(&out.v, &ref.v, 0, VT_I4 | VT_BYREF), DISP_E_BADVARTYPE);
}

TEST(VariantChangeType, NullArgumentsAreRefused) {
  Var v;
  EXPECT_EQ(VariantChangeType(nullptr, &v.v, 0, VT_I4), E_INVALIDARG);
  EXPECT_EQ(VariantChangeType(&v.v, nullptr, 0, VT_I4), E_INVALIDARG);
}

// Every day from 01.01.2024 over 366 days must survive text and back exactly; whole-day DATE
// values compare equal as doubles.
TEST(DateText, RoundTripsEveryDayOfALeapYearAndTimes) {
  DATE d;
  ASSERT_TRUE(text_to_date("01.01.2024", &d));
  for (int i = 0; i < 366; ++i) {
    const std::string text = date_to_text(d + i);
    DATE back;
    ASSERT_TRUE(text_to_date(text, &back)) << text;
    EXPECT_EQ(back, d + i) << text;
  }
  // Texts with only a time have no date part and round-trip as the same "hh:mm:ss".
  for (const char* t : {"00:00:01", "12:00:00", "23:59:59"}) {
    ASSERT_TRUE(text_to_date(t, &d)) << t;
    EXPECT_EQ(date_to_text(d), t);
  }
}

}  // namespace
}  // namespace vel::ole
