/*
 * Checks three runtime value functions against fixed expectations: RANDOM stays inside its two
 * bounds in either order, the power and natural logarithm functions return a value on domain
 * errors, and SHORTPATH reports the working directory with its full length even when the buffer
 * cuts the text.
 */
#include "runtime/core/values.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <set>

namespace vel {
namespace {

TEST(Values, RandomStaysWithinItsBoundsInEitherOrder) {
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int a = Vel$RANDOM(1, 6);
    const int b = Vel$RANDOM(6, 1);
    ASSERT_GE(a, 1);
    ASSERT_LE(a, 6);
    ASSERT_GE(b, 1);
    ASSERT_LE(b, 6);
    seen.insert(a);
  }
  // In 2000 draws from the range 1..6, every one of the six values is expected to appear.
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(Vel$RANDOM(7, 7), 7);
  const int wide = Vel$RANDOM(INT_MIN, INT_MAX);  // no overflow at the extremes
  (void)wide;
}

TEST(Values, LogarithmAndPowerNeverStopTheProgram) {
  struct Case { double x, y, expect; };
  const Case powers[] = {{2, 10, 1024}, {9, 0.5, 3}, {-8, 3, -512}, {-8, 0.5, 0}, {0, 0, 1}, {10, -2, 0.01}};
  for (const auto& c : powers) EXPECT_DOUBLE_EQ(Vel$realpower(c.x, c.y), c.expect) << c.x << "^" << c.y;
  EXPECT_DOUBLE_EQ(Vel$LOGE(std::exp(2.0)), 2.0);
  EXPECT_EQ(Vel$LOGE(0), 0);
  EXPECT_EQ(Vel$LOGE(-1), 0);
}

TEST(Values, ShortPathIsTheWorkingDirectory) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  char buf[4096];
  EXPECT_EQ(Vel$SHORTPATH(buf, sizeof buf), std::strlen(cwd));
  EXPECT_STREQ(buf, cwd);
  char tiny[4];
  EXPECT_EQ(Vel$SHORTPATH(tiny, sizeof tiny), std::strlen(cwd));  // full length, text cut
  // A 4-byte buffer holds three characters plus the terminating NUL, so at least three characters
  // of the path are expected to fit.
  EXPECT_EQ(std::strlen(tiny), 3u);
}

}  // namespace
}  // namespace vel
