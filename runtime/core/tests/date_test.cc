/*
 * Checks the date and clock functions. make_date turns month, day and year into a day number, with
 * 1 January 1801 as day 4 and each later day one higher, and civil_from_day turns the number back.
 * Input out of range gives 0. The tests also cover months and days outside their usual range, leap
 * years, weekdays, two-digit years, today's date, and clock values counted in hundredths of a
 * second.
 */
#include "runtime/core/date.h"

#include <gtest/gtest.h>

#include <ctime>

namespace vel {
namespace {

TEST(Date, DayNumbersOfKnownDates) {
  struct Case { int m, d, y; DayNumber expect; };
  // 12/31/1801 is 4 + 364 because 1801 is not a leap year; the 2024 case uses the running count to
  // check February 29 against March 1.
  const Case cases[] = {
      {1, 1, 1801, 4},
      {12, 31, 1801, 368},
      {2, 29, 2024, make_date(3, 1, 2024) - 1},
      {1, 1, 2000, 72687},   // counted independently
      {12, 31, 9999, 2994626},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(make_date(c.m, c.d, c.y), c.expect) << c.d << "." << c.m << "." << c.y;
    EXPECT_EQ(Vel$DATE(c.m, c.d, c.y), c.expect);
  }
}

TEST(Date, NormalisesMonthsAndDays) {
  struct Case { int m, d, y; int em, ed, ey; };
  // Months out of range carry into years and days into months: month -11 of 2024 is twelve months
  // before January 2024, and day -30 of January 2024 is thirty days before 31 December 2023.
  const Case cases[] = {
      {13, 1, 2023, 1, 1, 2024},    // month 13 is January of the next year
      {3, 0, 2024, 2, 29, 2024},    // day 0 is the last day of the month before
      {3, 0, 2023, 2, 28, 2023},
      {1, 0, 2024, 12, 31, 2023},
      {0, 1, 2024, 12, 1, 2023},    // month 0 is December of the year before
      {-11, 1, 2024, 1, 1, 2023},
      {25, 1, 2022, 1, 1, 2024},
      {1, 32, 2024, 2, 1, 2024},
      {2, 30, 2023, 3, 2, 2023},
      {12, 32, 2023, 1, 1, 2024},
      {1, -30, 2024, 12, 1, 2023},
  };
  for (const auto& c : cases) {
    const CivilDate got = civil_from_day(make_date(c.m, c.d, c.y));
    EXPECT_EQ(got.year, c.ey) << c.m << "/" << c.d << "/" << c.y;
    EXPECT_EQ(got.month, c.em) << c.m << "/" << c.d << "/" << c.y;
    EXPECT_EQ(got.day, c.ed) << c.m << "/" << c.d << "/" << c.y;
  }
}

TEST(Date, RoundTripsEveryDayFrom1801To9999) {
  DayNumber expect = 4;
  for (int y = 1801; y <= 9999; ++y) {
    for (int m = 1; m <= 12; ++m) {
      // expect counts every day in turn from 4, which also checks that no day number is skipped or
      // repeated; after the loops it is one past 31 December 9999.
      for (int d = 1; d <= days_in_month(y, m); ++d, ++expect) {
        const DayNumber n = make_date(m, d, y);
        ASSERT_EQ(n, expect) << d << "." << m << "." << y;
        const CivilDate c = civil_from_day(n);
        ASSERT_TRUE(c.year == y && c.month == m && c.day == d) << n;
      }
    }
  }
  EXPECT_EQ(Vel$YEAR(expect - 1), 9999);
}

TEST(Date, OutOfRangeIsNoDate) {
  EXPECT_EQ(make_date(12, 31, 1800), 0);
  EXPECT_EQ(make_date(1, 1, 10000), 0);
  EXPECT_EQ(civil_from_day(0).year, 0);
  // Day numbers below 4 fall before 1801 and read as no date.
  EXPECT_EQ(civil_from_day(3).year, 0);
  EXPECT_EQ(civil_from_day(-5).year, 0);
  EXPECT_EQ(Vel$MONTH(0), 0);
  EXPECT_EQ(Vel$DAY(99999999), 0);
}

TEST(Date, LeapYears) {
  EXPECT_TRUE(is_leap_year(2000));
  EXPECT_FALSE(is_leap_year(1900));
  EXPECT_TRUE(is_leap_year(2024));
  EXPECT_FALSE(is_leap_year(2023));
  EXPECT_EQ(days_in_month(2100, 2), 28);
  EXPECT_EQ(days_in_month(2000, 2), 29);
}

TEST(Date, DayOfWeekIsDayNumberModuloSeven) {
  // 1 January 1801 was a Thursday; 0 is Sunday.
  EXPECT_EQ(day_of_week(make_date(1, 1, 1801)), 4);
  EXPECT_EQ(day_of_week(make_date(12, 12, 2026)), 6);  // a Saturday
  EXPECT_EQ(day_of_week(make_date(12, 13, 2026)), 0);
  // Day 0 is no date, so it has no weekday.
  EXPECT_EQ(day_of_week(0), -1);
}

TEST(Date, TwoDigitYearsAreNearToday) {
  std::time_t now = std::time(nullptr);
  std::tm t;
  localtime_r(&now, &t);
  const int year = t.tm_year + 1900;
  EXPECT_EQ(expand_two_digit_year(year % 100), year);
  // A year ten ahead expands forward and one thirty ahead expands into the century before, so the
  // edge of the window lies between them.
  const int later = expand_two_digit_year((year + 10) % 100);
  EXPECT_EQ(later, year + 10);
  const int earlier = expand_two_digit_year((year + 30) % 100);
  EXPECT_EQ(earlier, year + 30 - 100);
  // make_date expands a two-digit year in the same way.
  EXPECT_EQ(civil_from_day(make_date(1, 1, year % 100)).year, year);
}

TEST(Date, TodayMatchesTheSystemClock) {
  std::time_t now = std::time(nullptr);
  std::tm t;
  localtime_r(&now, &t);
  const CivilDate c = civil_from_day(Vel$TODAY());
  EXPECT_EQ(c.year, t.tm_year + 1900);
  EXPECT_EQ(c.month, t.tm_mon + 1);
}

TEST(Time, ClockValues) {
  struct Case { int h, m, s, cs; ClockTime expect; };
  // Clock values count hundredths of a second since midnight plus 1, which leaves 0 for no time:
  // 12:00 is 12 × 360000 + 1 = 4320001. Parts out of range wrap around the day.
  const Case cases[] = {
      {0, 0, 0, 0, 1},
      {23, 59, 59, 99, 8640000},
      {12, 0, 0, 0, 4320001},
      {24, 0, 0, 0, 1},          // wraps past midnight
      {0, 0, 0, -1, 8640000},
  };
  for (const auto& c : cases) {
    const ClockTime t = make_time(c.h, c.m, c.s, c.cs);
    EXPECT_EQ(t, c.expect);
  }
  const ClockParts p = clock_parts(make_time(13, 45, 7, 12));
  EXPECT_EQ(p.hour, 13);
  EXPECT_EQ(p.minute, 45);
  EXPECT_EQ(p.second, 7);
  EXPECT_EQ(p.hundredths, 12);
  // A clock value of 0 gives all-zero parts.
  const ClockParts none = clock_parts(0);
  EXPECT_EQ(none.hour + none.minute + none.second, 0);
  const ClockTime now = Vel$CLOCK();
  EXPECT_GE(now, 1);
  EXPECT_LE(now, 8640000);
}

}  // namespace
}  // namespace vel
