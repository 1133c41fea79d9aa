// The parameter API on hand-made parameter blocks: reading every type onto the
// value stack, and writing text into by-reference parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ole/bstr.h"
#include "ole/convert.h"
#include "ole/tests/test_util.h"
#include "ole/velole.h"
#include "runtime/core/stack.h"

namespace vel::ole {
namespace {

// The stack is reset before each test and must be empty after it. So every value OcxGetParam
// pushes must be popped, and OcxSetParam must consume each text pushed for it, even when it
// refuses.
class Params : public ::testing::Test {
 protected:
  void SetUp() override { vel::reset_stack(); }
  void TearDown() override { EXPECT_EQ(vel::stack_depth(), 0u); }
};

TEST_F(Params, CountAndOutOfRangePushNull) {
  VARIANT args[2];
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  args[1].vt = VT_I4, args[1].lVal = 1;  // the first parameter (stored last first)
  args[0].vt = VT_I4, args[0].lVal = 2;
  // The fields are the arguments, no named ids, 2 arguments and 0 named. Parameter n is read from
  // args[2 - n], so parameter 1 is args[1].
  DISPPARAMS p{args, nullptr, 2, 0};
  EXPECT_EQ(OcxGetParamCount(&p), 2);
  // A null block counts as having no parameters.
  EXPECT_EQ(OcxGetParamCount(nullptr), 0);
  // Indices below 1 or above the count return 0, yet still push a null. That keeps one value to
  // pop for every call.
  for (int32_t n : {0, 3, -1}) {
    EXPECT_EQ(OcxGetParam(&p, n), 0) << n;
    EXPECT_TRUE(vel::top_is_null());
    vel::pop_string();
  }
  // A null block behaves the same: it returns 0 and still pushes a value.
  EXPECT_EQ(OcxGetParam(nullptr, 1), 0);
  vel::pop_string();
  ASSERT_EQ(OcxGetParam(&p, 1), 1);
  EXPECT_EQ(vel::pop_long(), 1);
  ASSERT_EQ(OcxGetParam(&p, 2), 1);
  EXPECT_EQ(vel::pop_long(), 2);
}

TEST_F(Params, ReadsEachTypeAsTheRuntimeHoldsIt) {
  int32_t by_ref = 77;
  VARIANT inner;
  VariantInit(&inner);
  inner.vt = VT_R8, inner.dblVal = 0.5;
  // Each case lists a variant, the stack kind it must arrive as, and its text when popped as a
  // string.
  const struct {
    // Integers and booleans arrive as Long (true as 1), and floats arrive as Real. By-reference
    // values are followed through their pointer, including a nested variant. Currency, date and
    // byte come as Text, with currency scaled by 10000: 12345 gives "1.2345". A null, or a
    // dispatch without an object, pushes Null, which pops as "".
    VARIANT v;
    vel::StackKind kind;
    const char* text;
  } cases[] = {
      {{VT_I2, 0, 0, 0, {.iVal = -5}}, vel::StackKind::Long, "-5"},
      {{VT_I4, 0, 0, 0, {.lVal = 123456}}, vel::StackKind::Long, "123456"},
      {{VT_R4, 0, 0, 0, {.fltVal = 1.5f}}, vel::StackKind::Real, "1.5"},
      {{VT_R8, 0, 0, 0, {.dblVal = -2.25}}, vel::StackKind::Real, "-2.25"},
      {{VT_BOOL, 0, 0, 0, {.boolVal = VARIANT_TRUE}}, vel::StackKind::Long, "1"},
      {{VT_BOOL, 0, 0, 0, {.boolVal = VARIANT_FALSE}}, vel::StackKind::Long, "0"},
      {{VT_I4 | VT_BYREF, 0, 0, 0, {.plVal = &by_ref}}, vel::StackKind::Long, "77"},
      {{VT_VARIANT | VT_BYREF, 0, 0, 0, {.pvarVal = &inner}}, vel::StackKind::Real, "0.5"},
      {{VT_CY, 0, 0, 0, {.llVal = 12345}}, vel::StackKind::Text, "1.2345"},
      {{VT_DATE, 0, 0, 0, {.date = 45366.0}}, vel::StackKind::Text, "15.03.2024"},
      {{VT_UI1, 0, 0, 0, {.bVal = 200}}, vel::StackKind::Text, "200"},
      {{VT_NULL, 0, 0, 0, {.llVal = 0}}, vel::StackKind::Null, ""},
      {{VT_DISPATCH, 0, 0, 0, {.llVal = 0}}, vel::StackKind::Null, ""},  // no object
  };
  for (const auto& c : cases) {
    // A copy, because cases is const and DISPPARAMS needs a mutable variant.
    VARIANT v = c.v;
    DISPPARAMS p{&v, nullptr, 1, 0};
    ASSERT_EQ(OcxGetParam(&p, 1), 1) << vartype_name(c.v.vt);
    EXPECT_EQ(vel::top_kind(), c.kind) << vartype_name(c.v.vt);
    EXPECT_EQ(vel::pop_string(), c.text) << vartype_name(c.v.vt);
  }
  // A non-ASCII byte survives the trip from ANSI to BSTR and back to the stack unchanged.
  BSTR s = bstr_from_ansi("\x8A" "abac");
  VARIANT text{VT_BSTR, 0, 0, 0, {.bstrVal = s}};
  DISPPARAMS p{&text, nullptr, 1, 0};
  ASSERT_EQ(OcxGetParam(&p, 1), 1);
  EXPECT_EQ(vel::pop_string(), "\x8A" "abac");
  // The test still owns the BSTR and frees it after the read.
  SysFreeString(s);
}

// One by-reference parameter of each kind, its storage, and what text does to it.
struct Slot {
  // The slots share state across cases, so a refused write leaves the previous case's value to be
  // read back.
  int16_t i2 = 1;
  int32_t i4 = 1;
  float r4 = 1;
  double r8 = 1;
  DATE date = 1;
  // 10000 is 1 in currency's four-decimal fixed-point scale.
  CY cy{10000};
  VARIANT_BOOL b = VARIANT_TRUE;
  uint8_t ui1 = 1;
  SCODE err = 1;
  // Starts null. A later string write replaces the earlier BSTR, and the destructor frees
  // whichever one remains.
  BSTR s = nullptr;
  VARIANT var;
  Slot() { VariantInit(&var); }
  // Frees the text the writes left in s and in var.
  ~Slot() {
    SysFreeString(s);
    VariantClear(&var);
  }
};

// Marks vt as by-reference and points byref at p. The variant does not own p.
VARIANT ref(VARTYPE vt, void* p) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt | VT_BYREF;
  v.byref = p;
  return v;
}

TEST_F(Params, WritesTextIntoByReferenceParametersOfEveryType) {
  Slot s;
  // Each case gives the type, the target storage, the input text, the expected return, and the
  // text read back afterwards. Refused inputs return 0 and keep the prior value: "x" and "40000"
  // for I4 and I2, and "256" for a byte whose maximum is 255.
  const struct {
    VARTYPE vt;
    void* target;
    const char* text;
    int32_t stored;
    const char* after;
  } cases[] = {
      {VT_I4, &s.i4, "42", 1, "42"},          {VT_I4, &s.i4, "x", 0, "42"},
      {VT_I2, &s.i2, "-300", 1, "-300"},      {VT_I2, &s.i2, "40000", 0, "-300"},
      {VT_R4, &s.r4, "0.25", 1, "0.25"},      {VT_R8, &s.r8, "1e-3", 1, "0.001"},
      {VT_DATE, &s.date, "15.03.2024", 1, "15.03.2024"},
      {VT_CY, &s.cy, "19.99", 1, "19.99"},    {VT_BOOL, &s.b, "False", 1, "False"},
      {VT_BOOL, &s.b, "1", 1, "True"},        {VT_UI1, &s.ui1, "255", 1, "255"},
      {VT_UI1, &s.ui1, "256", 0, "255"},      {VT_ERROR, &s.err, "5", 1, "5"},
      {VT_BSTR, &s.s, "\xE8" "ao", 1, "\xE8" "ao"},
      {VT_BSTR, &s.s, "second", 1, "second"},  // the first string is freed
      {VT_VARIANT, &s.var, "17", 1, "17"},
  };
  for (const auto& c : cases) {
    VARIANT v = ref(c.vt, c.target);
    DISPPARAMS p{&v, nullptr, 1, 0};
    // Pushed per case; OcxSetParam pops it whatever it returns.
    vel::push_string(c.text);
    EXPECT_EQ(OcxSetParam(&p, 1), c.stored) << vartype_name(c.vt) << " " << c.text;
    std::string after;
    // The value is read back through the by-reference variant itself, so the check sees what
    // landed in the slot.
    ASSERT_TRUE(variant_to_text(v, &after));
    EXPECT_EQ(after, c.after) << vartype_name(c.vt) << " " << c.text;
  }
  // For a by-reference VT_VARIANT, the text "17" replaces the whole variant as a string rather
  // than being converted to a number.
  EXPECT_EQ(s.var.vt, VT_BSTR);  // the whole variant now holds the text
}

TEST_F(Params, BooleanFalseIsTheSixteenBitZero) {
  struct {
    VARIANT_BOOL b = VARIANT_TRUE;
    // The field right after the 16-bit boolean. Any wider write would change it.
    int16_t guard = 0x5A5A;
  } mem;
  VARIANT v = ref(VT_BOOL, &mem.b);
  DISPPARAMS p{&v, nullptr, 1, 0};
  vel::push_string("false");
  ASSERT_EQ(OcxSetParam(&p, 1), 1);
  EXPECT_EQ(mem.b, 0);
  EXPECT_EQ(mem.guard, 0x5A5A);  // nothing written past the 16 bits
}

// Every case gets "`12345" pushed and must return 0. TearDown's empty-stack check shows that
// refusals still pop the text.
TEST_F(Params, RefusesWhatCannotBeStored) {
  int32_t n = 5;
  SAFEARRAY* array = nullptr;
  IUnknown* unknown = nullptr;
  IDispatch* dispatch = nullptr;
  VARIANT plain;
  VariantInit(&plain);
  plain.vt = VT_I4, plain.lVal = 5;
  const VARIANT cases[] = {
      plain,                                                           // not by reference
      ref(VT_I4 | VT_ARRAY, &array),                                   // arrays: a pointer, not a number
      ref(VT_UNKNOWN, &unknown), ref(VT_DISPATCH, &dispatch),          // "`" texts that name nothing
      ref(VT_DECIMAL, &n)};
  for (const VARIANT& c : cases) {
    VARIANT v = c;
    DISPPARAMS p{&v, nullptr, 1, 0};
    vel::push_string("`12345");
    EXPECT_EQ(OcxSetParam(&p, 1), 0) << vartype_name(c.vt);
  }
  // Refused writes leave the pointer-sized targets untouched.
  EXPECT_EQ(array, nullptr);
  EXPECT_EQ(unknown, nullptr);
  EXPECT_EQ(dispatch, nullptr);
  VARIANT v = ref(VT_I4, &n);
  DISPPARAMS p{&v, nullptr, 1, 0};
  // Indices 0 and 2 are out of range for a one-argument block.
  for (int32_t bad : {0, 2}) {
    vel::push_string("1");
    EXPECT_EQ(OcxSetParam(&p, bad), 0);
  }
  vel::push_string("1");
  EXPECT_EQ(OcxSetParam(nullptr, 1), 0);
  // None of the refused calls reached n.
  EXPECT_EQ(n, 5);
}

TEST_F(Params, TextIsCutAtAThousandCharacters) {
  BSTR s = nullptr;
  VARIANT v = ref(VT_BSTR, &s);
  DISPPARAMS p{&v, nullptr, 1, 0};
  // 1500 characters are pushed, and only the first 1000 are stored.
  vel::push_string(std::string(1500, 'x'));
  ASSERT_EQ(OcxSetParam(&p, 1), 1);
  EXPECT_EQ(SysStringLen(s), 1000u);
  // The BSTR written into s belongs to the caller.
  SysFreeString(s);
}

}  // namespace
}  // namespace vel::ole
