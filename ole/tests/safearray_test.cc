// Safe arrays: bounds, element ownership, errors, and the program-code class.
#include <gtest/gtest.h>

#include <string>

#include "ole/bstr.h"
#include "ole/safearray.h"
#include "ole/safearray_class.h"
#include "ole/tests/test_util.h"
#include "runtime/core/stack.h"

namespace vel::ole {
namespace {

// Dimensions are numbered from 1. For this two-dimensional array, dimensions 0 and 3 must fail
// both bound queries with DISP_E_BADINDEX.
TEST(SafeArray, BoundsAndTwoDimensionalLayout) {
  const SAFEARRAYBOUND b[] = {{3, 1}, {2, -1}};  // first dimension 1..3, second -1..0
  SAFEARRAY* a = SafeArrayCreate(VT_I4, 2, b);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(SafeArrayGetDim(a), 2u);
  EXPECT_EQ(SafeArrayGetElemsize(a), 4u);
  int32_t lo, hi;
  const struct {
    uint32_t dim;
    HRESULT hr;
    int32_t lo, hi;
  } dims[] = {{1, S_OK, 1, 3}, {2, S_OK, -1, 0}, {0, DISP_E_BADINDEX, 0, 0}, {3, DISP_E_BADINDEX, 0, 0}};
  for (const auto& d : dims) {
    EXPECT_EQ(SafeArrayGetLBound(a, d.dim, &lo), d.hr) << d.dim;
    EXPECT_EQ(SafeArrayGetUBound(a, d.dim, &hi), d.hr) << d.dim;
    if (d.hr == S_OK) {
      EXPECT_EQ(lo, d.lo);
      EXPECT_EQ(hi, d.hi);
    }
  }
  // The first index varies fastest.
  for (int32_t j = -1; j <= 0; ++j)
    for (int32_t i = 1; i <= 3; ++i) {
      int32_t idx[] = {i, j};
      // Each value encodes its index as i*10 + j, so (1,-1) holds 9.
      int32_t v = i * 10 + j;
      ASSERT_EQ(SafeArrayPutElement(a, idx, &v), S_OK);
    }
  // Because the first index varies fastest, the flat offset is (i - 1) + 3 * (j + 1). So (2,-1) is
  // at offset 1 and (1,0) at offset 3.
  const int32_t* data = static_cast<const int32_t*>(a->pvData);
  EXPECT_EQ(data[0], 9);   // (1,-1)
  EXPECT_EQ(data[1], 19);  // (2,-1)
  EXPECT_EQ(data[3], 10);  // (1,0)
  // Each index steps one past a single bound while the other index stays valid.
  const int32_t bad[][2] = {{0, -1}, {4, -1}, {1, -2}, {1, 1}};
  for (const auto& idx : bad) {
    int32_t v = 0;
    EXPECT_EQ(SafeArrayPutElement(a, idx, &v), DISP_E_BADINDEX) << idx[0] << "," << idx[1];
    EXPECT_EQ(SafeArrayGetElement(a, idx, &v), DISP_E_BADINDEX);
  }
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(SafeArray, RefusesWhatItCannotHold) {
  const SAFEARRAYBOUND b{1, 0};
  // Each of these must give no array: VT_EMPTY and VT_NULL hold no value, VT_DECIMAL and
  // by-reference codes are refused as element types, and 99 is unknown.
  for (VARTYPE vt : {VARTYPE(VT_EMPTY), VARTYPE(VT_NULL), VARTYPE(VT_DECIMAL), VARTYPE(VT_I4 | VT_BYREF), VARTYPE(99)})
    EXPECT_EQ(SafeArrayCreate(vt, 1, &b), nullptr) << vt;
  EXPECT_EQ(SafeArrayCreate(VT_I4, 0, &b), nullptr);
  const SAFEARRAYBOUND huge[] = {{0x10000, 0}, {0x10000, 0}};
  // 0x10000 times 0x10000 is 2^32 elements, one more than a 32-bit count can hold.
  EXPECT_EQ(SafeArrayCreate(VT_I4, 2, huge), nullptr);  // more elements than a count can say
}

TEST(SafeArray, OwnsStringsAndVariantsAndFreesThemOnRedimAndDestroy) {
  // These are baselines: every string and array made below must be freed by the end of the test.
  const int64_t strings = live_bstrs(), arrays = live_safearrays();
  SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 0, 4);
  for (int32_t i = 0; i < 4; ++i) {
    BSTR s = bstr_from_ansi("item " + std::to_string(i));
    ASSERT_EQ(SafeArrayPutElement(a, &i, s), S_OK);
    SysFreeString(s);  // the array keeps its own copy
  }
  EXPECT_EQ(live_bstrs(), strings + 4);
  BSTR got = nullptr;
  int32_t i2 = 2;
  // Getting a BSTR element yields a fresh copy that the caller frees.
  ASSERT_EQ(SafeArrayGetElement(a, &i2, &got), S_OK);
  EXPECT_EQ(bstr_to_ansi(got), "item 2");
  SysFreeString(got);

  // Redim can change the lower bound as well as the count. Two elements from 5 give 5..6, and two
  // of the four strings are freed.
  const SAFEARRAYBOUND shrink{2, 5};
  ASSERT_EQ(SafeArrayRedim(a, &shrink), S_OK);
  EXPECT_EQ(live_bstrs(), strings + 2);
  int32_t lo, hi;
  SafeArrayGetLBound(a, 1, &lo);
  SafeArrayGetUBound(a, 1, &hi);
  EXPECT_EQ(lo, 5);
  EXPECT_EQ(hi, 6);
  // Growing to 5..9 adds three elements; index 9 is one of them and reads back as a null BSTR.
  const SAFEARRAYBOUND grow{5, 5};
  ASSERT_EQ(SafeArrayRedim(a, &grow), S_OK);
  int32_t i9 = 9;
  ASSERT_EQ(SafeArrayGetElement(a, &i9, &got), S_OK);
  EXPECT_EQ(got, nullptr);  // new elements are empty

  // While the array is locked, destroy and redim fail, and the array stays usable. An unlock
  // without a matching lock gives E_UNEXPECTED.
  ASSERT_EQ(SafeArrayLock(a), S_OK);
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayRedim(a, &shrink), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnlock(a), S_OK);
  EXPECT_EQ(SafeArrayUnlock(a), E_UNEXPECTED);

  testing::Var holder;  // a variant owns the array it holds
  holder.v.vt = VT_ARRAY | VT_BSTR;
  holder.v.parray = a;
  testing::Var copy;
  // The copy is a second array with its own strings. Clearing both variants must bring both
  // counters back to their baselines.
  ASSERT_EQ(VariantCopy(&copy.v, &holder.v), S_OK);
  EXPECT_NE(copy.v.parray, a);
  EXPECT_EQ(live_safearrays(), arrays + 2);
  VariantClear(&holder.v);
  VariantClear(&copy.v);
  EXPECT_EQ(live_bstrs(), strings);
  EXPECT_EQ(live_safearrays(), arrays);
}

// Growing the last dimension appends a whole slice after the existing data. So (1,1) keeps its
// value of 11, and the new (1,2) reads 0.
TEST(SafeArray, RedimOfTheLastDimensionKeepsTheOthers) {
  const SAFEARRAYBOUND b[] = {{2, 0}, {2, 0}};
  SAFEARRAY* a = SafeArrayCreate(VT_I2, 2, b);
  for (int16_t i = 0; i < 2; ++i)
    for (int16_t j = 0; j < 2; ++j) {
      int32_t idx[] = {i, j};
      int16_t v = static_cast<int16_t>(i * 10 + j);
      SafeArrayPutElement(a, idx, &v);
    }
  const SAFEARRAYBOUND last{3, 0};
  ASSERT_EQ(SafeArrayRedim(a, &last), S_OK);
  int32_t idx[] = {1, 1};
  int16_t v = 0;
  ASSERT_EQ(SafeArrayGetElement(a, idx, &v), S_OK);
  EXPECT_EQ(v, 11);
  int32_t fresh[] = {1, 2};
  ASSERT_EQ(SafeArrayGetElement(a, fresh, &v), S_OK);
  EXPECT_EQ(v, 0);
  SafeArrayDestroy(a);
}

// --- the program-code class ---------------------------------------------------------

class SafeArrayClass : public ::testing::Test {
 protected:
  // Resetting the value stack lets the tests compare stack_depth with zero.
  void SetUp() override {
    vel::reset_stack();
    SAFEARRAY$CONSTRUCT(&obj);
  }
  void TearDown() override { SAFEARRAY$DESTRUCT(&obj); }
  std::string get(int32_t i) {
    SAFEARRAY$GET(&obj, i);
    return vel::pop_string();
  }
  SafeArrayObject obj;
};

// Before CREATE the object holds no array: queries return 0, and PUT returns 0 but still pops its
// value.
TEST_F(SafeArrayClass, WithoutAnArrayEveryMethodIsHarmless) {
  EXPECT_EQ(SAFEARRAY$TYPE(&obj), 0);
  EXPECT_EQ(SAFEARRAY$DIMENSIONS(&obj), 0);
  EXPECT_EQ(SAFEARRAY$LOWERBOUND(&obj, 1), 0);
  EXPECT_EQ(SAFEARRAY$UPPERBOUND(&obj, 1), 0);
  EXPECT_EQ(SAFEARRAY$RESIZE(&obj, 3, 1), 0);
  SAFEARRAY$CLEAR(&obj);
  vel::push_long(5);
  EXPECT_EQ(SAFEARRAY$PUT(&obj, 1), 0);
  EXPECT_EQ(vel::stack_depth(), 0u);  // the value was taken all the same
  EXPECT_EQ(get(1), "");
  EXPECT_FALSE(vel::top_is_null());
}

TEST_F(SafeArrayClass, CreatePutGetConvertsToTheElementType) {
  // CREATE takes the element type, the count and the lower bound, which gives indices 1..10 here.
  ASSERT_EQ(SAFEARRAY$CREATE(&obj, VT_I4, 10, 1), 1);
  EXPECT_EQ(SAFEARRAY$TYPE(&obj), 3);
  EXPECT_EQ(obj.v.vt, VT_ARRAY | VT_I4);
  const struct {
    int32_t index;
    const char* text;
    int32_t stored;
    const char* got;
  } cases[] = {{1, "42", 1, "42"}, {2, "2.5", 1, "3"}, {3, "abc", 0, "0"}, {0, "7", 0, ""}, {11, "7", 0, ""},
               {10, "-8", 1, "-8"}};
  for (const auto& c : cases) {
    vel::push_string(c.text);
    EXPECT_EQ(SAFEARRAY$PUT(&obj, c.index), c.stored) << c.index;
    EXPECT_EQ(get(c.index), c.got) << c.index;
  }
  // Every PUT popped its text, even the refused ones.
  EXPECT_EQ(vel::stack_depth(), 0u);
}

TEST_F(SafeArrayClass, ClearKeepsTheShapeAndEmptiesEveryElement) {
  ASSERT_EQ(SAFEARRAY$CREATE(&obj, VT_BSTR, 10, 1), 1);
  const int64_t strings = live_bstrs();
  for (int32_t i = 1; i <= 10; ++i) {
    vel::push_string("v" + std::to_string(i));
    ASSERT_EQ(SAFEARRAY$PUT(&obj, i), 1);
  }
  EXPECT_EQ(live_bstrs(), strings + 10);
  SAFEARRAY$CLEAR(&obj);
  EXPECT_EQ(live_bstrs(), strings);
  EXPECT_EQ(SAFEARRAY$LOWERBOUND(&obj, 1), 1);
  EXPECT_EQ(SAFEARRAY$UPPERBOUND(&obj, 1), 10);
  EXPECT_EQ(SAFEARRAY$TYPE(&obj), VT_BSTR);
  for (int32_t i = 1; i <= 10; ++i) EXPECT_EQ(get(i), "") << i;
}

TEST_F(SafeArrayClass, VariantArraysKeepTheValuesOwnTypes) {
  ASSERT_EQ(SAFEARRAY$CREATE(&obj, VT_VARIANT, 3, 0), 1);
  vel::push_long(7);
  ASSERT_EQ(SAFEARRAY$PUT(&obj, 0), 1);
  vel::push_real(2.25);
  ASSERT_EQ(SAFEARRAY$PUT(&obj, 1), 1);
  vel::push_string("x");
  ASSERT_EQ(SAFEARRAY$PUT(&obj, 2), 1);
  // Each variant element keeps the kind of value that was pushed, and GET pushes a real back as a
  // real.
  const VARIANT* e = static_cast<const VARIANT*>(obj.v.parray->pvData);
  EXPECT_EQ(e[0].vt, VT_I4);
  EXPECT_EQ(e[1].vt, VT_R8);
  EXPECT_EQ(e[2].vt, VT_BSTR);
  SAFEARRAY$GET(&obj, 1);
  EXPECT_EQ(vel::top_kind(), vel::StackKind::Real);
  EXPECT_EQ(vel::pop_real(), 2.25);
}

TEST_F(SafeArrayClass, TwoDimensionsAndResize) {
  // CREATE2 takes a count and a lower bound for each dimension: 1..2 and 0..2 here.
  ASSERT_EQ(SAFEARRAY$CREATE2(&obj, VT_R8, 2, 1, 3, 0), 1);
  EXPECT_EQ(SAFEARRAY$DIMENSIONS(&obj), 2);
  EXPECT_EQ(SAFEARRAY$UPPERBOUND(&obj, 1), 2);
  EXPECT_EQ(SAFEARRAY$LOWERBOUND(&obj, 2), 0);
  EXPECT_EQ(SAFEARRAY$UPPERBOUND(&obj, 2), 2);
  vel::push_real(1.5);
  ASSERT_EQ(SAFEARRAY$PUT2(&obj, 2, 2), 1);
  SAFEARRAY$GET2(&obj, 2, 2);
  EXPECT_EQ(vel::pop_real(), 1.5);
  vel::push_long(1);
  EXPECT_EQ(SAFEARRAY$PUT(&obj, 1), 0);  // one index for two dimensions
  // RESIZE changes only the last dimension, here to 0..4, and element (2,2) keeps its value.
  ASSERT_EQ(SAFEARRAY$RESIZE(&obj, 5, 0), 1);
  EXPECT_EQ(SAFEARRAY$UPPERBOUND(&obj, 2), 4);
  SAFEARRAY$GET2(&obj, 2, 2);
  EXPECT_EQ(vel::pop_real(), 1.5);
  EXPECT_EQ(SAFEARRAY$CREATE(&obj, VT_EMPTY, 1, 0), 0);  // the old array is gone anyway
  EXPECT_EQ(SAFEARRAY$TYPE(&obj), 0);
  EXPECT_EQ(SAFEARRAY$CREATE(&obj, VT_I4, -1, 0), 0);
}

TEST(SafeArrayClassTable, DescribesTheClass) {
  EXPECT_STREQ(TYPE$SAFEARRAY.name, "SAFEARRAY");
  EXPECT_EQ(TYPE$SAFEARRAY.object_size, sizeof(SafeArrayObject));
  EXPECT_EQ(VMTP$SAFEARRAY, VMT$SAFEARRAY);
  EXPECT_EQ(VMT$SAFEARRAY[0], reinterpret_cast<const void*>(&SAFEARRAY$CONSTRUCT));
}

}  // namespace
}  // namespace vel::ole
