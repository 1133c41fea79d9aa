// BRDG, BRDM and the derivation of a rate row's rates from the one entered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "modules/interest/calendar.h"
#include "modules/interest/rates.h"
#include "modules/interest/tests/fixture.h"

namespace lorvik::test {
namespace {

// One date with the year length BRDG must give for it and the month length BRDM must give.
struct CalendarCase {
  int32_t date;
  int32_t year_days, month_days;
};

TEST(Calendar, YearAndMonthLengthsFollowTheCalendarOfTheDayNumbers) {
  // The cases cover months of 28, 29, 30 and 31 days, leap and common years, and 1 January 1910
  // and 31 December 2039, the dates of the boundary rows.
  const CalendarCase cases[] = {
      {D(15, 3, 2023), 365, 31}, {D(1, 4, 2023), 365, 30},  {D(28, 2, 2023), 365, 28},
      {D(10, 2, 2024), 366, 29}, {D(31, 12, 2024), 366, 31}, {D(1, 11, 2024), 366, 30},
      // a year divisible by 400 is a leap year, one divisible by 100 only is not
      {D(1, 2, 2000), 366, 29},  {D(1, 2, 1900), 365, 28},  {D(1, 2, 2100), 365, 28},
      {D(1, 1, 1910), 365, 31},  {D(31, 12, 2039), 365, 31},
  };
  for (const CalendarCase& c : cases) {
    EXPECT_EQ(BRDG(c.date), c.year_days) << c.date;
    EXPECT_EQ(BRDM(c.date), c.month_days) << c.date;
  }
}

TEST(Calendar, AYearLengthIsTheDayCountOfItsYear) {
  // For each year from 1901 to 2100, a July date's year length must equal the gap between that
  // year's 1 January and the next year's, so BRDG agrees with make_date's numbering, 2000 and 2100
  // included.
  for (int year = 1901; year <= 2100; ++year)
    ASSERT_EQ(BRDG(D(1, 7, year)), D(1, 1, year + 1) - D(1, 1, year)) << year;
}

TEST(Calendar, NoDateHasNoMonth) { EXPECT_EQ(BRDM(0), 0); }

// The conversion written out independently of the module.
double pct_pow(double rate, double exponent) { return (std::pow(1 + rate / 100, exponent) - 1) * 100; }

// Builds the row from a value-initialised record, so every field not set here is zero; memcpy
// copies at most sizeof mgd - 1 bytes, which leaves the last byte 0 and the text terminated even
// when the level is too long. An empty level copies nothing.
bransk::KstopeRecord row(const char* level, int32_t datum, double g, double m, double d, double p = 0) {
  bransk::KstopeRecord r{};
  std::memcpy(r.mgd, level, std::min(std::strlen(level), sizeof r.mgd - 1));
  r.datum = datum;
  r.g_stopa = g;
  r.m_stopa = m;
  r.d_stopa = d;
  r.p_stopa = p;
  return r;
}

struct DeriveCase {
  const char* what;
  bransk::KstopeRecord in;
  RateStatus status;
  double g, m, d, p;  // expected afterwards
};

// First case worked: March 2023 has 31 days of 365, so M = (1.1^(31/365) - 1)·100 ≈ 0.812769 and D
// = (1.1^(1/365) - 1)·100 ≈ 0.026116, while P is proportional: 10/365 ≈ 0.027397. A row with an
// unknown or blank level, no date, or a rate of -100 or less or NaN keeps every rate and returns a
// status saying why.
TEST(RateDerivation, TheOtherRatesFollowFromTheEnteredOne) {
  const int32_t mar15 = D(15, 3, 2023);
  const int32_t feb2000 = D(10, 2, 2000);
  const int32_t apr2023 = D(10, 4, 2023);
  const int32_t jul2024 = D(5, 7, 2024);
  const DeriveCase cases[] = {
      {"annual 10% in March of a common year", row(kLevelAnnual, mar15, 10, 0, 0), RateStatus::Derived, 10,
       0.812769, 0.026116, 0.027397},
      {"annual 10% in February 2000: 29 days of 366", row(kLevelAnnual, feb2000, 10, 0, 0), RateStatus::Derived,
       10, pct_pow(10, 29.0 / 366), pct_pow(10, 1.0 / 366), 10.0 / 366},
      {"monthly 1% in a 30-day month", row(kLevelMonthly, apr2023, 0, 1, 0), RateStatus::Derived,
       pct_pow(1, 365.0 / 30), 1, pct_pow(1, 1.0 / 30), 1.0 / 30},
      {"daily 0.03% in a leap year's July: P is the daily rate", row(kLevelDaily, jul2024, 0, 0, 0.03),
       RateStatus::Derived, pct_pow(0.03, 366), pct_pow(0.03, 31), 0.03, 0.03},
      {"annual 0%", row(kLevelAnnual, mar15, 0, 5, 5, 5), RateStatus::Derived, 0, 0, 0, 0},
      {"another level text", row("godisnji", mar15, 10, 1, 2, 3), RateStatus::NotEntered, 10, 1, 2, 3},
      {"blank level", row("", mar15, 10, 1, 2, 3), RateStatus::NotEntered, 10, 1, 2, 3},
      {"no date", row(kLevelMonthly, 0, 7, 1, 2, 3), RateStatus::NoDate, 7, 1, 2, 3},
      {"annual -100%: no logarithm", row(kLevelAnnual, mar15, -100, 1, 2, 3), RateStatus::OutOfRange, -100, 1, 2,
       3},
      {"monthly below -100%", row(kLevelMonthly, mar15, 4, -150, 2, 3), RateStatus::OutOfRange, 4, -150, 2, 3},
      {"daily NaN", row(kLevelDaily, mar15, 4, 1, std::nan(""), 3), RateStatus::OutOfRange, 4, 1, std::nan(""),
       3},
  };
  for (const DeriveCase& c : cases) {
    SCOPED_TRACE(c.what);
    bransk::KstopeRecord r = c.in;
    EXPECT_EQ(derive_rates(r), c.status);
    EXPECT_NEAR(r.g_stopa, c.g, 1e-6);
    EXPECT_NEAR(r.m_stopa, c.m, 1e-6);
    // NaN is never near anything, so a NaN daily rate is checked with isnan.
    if (std::isnan(c.d)) EXPECT_TRUE(std::isnan(r.d_stopa));
    else EXPECT_NEAR(r.d_stopa, c.d, 1e-6);
    EXPECT_NEAR(r.p_stopa, c.p, 1e-6);
  }
}

TEST(RateDerivation, AMonthlyRateGivesTheAnnualRateItCompoundsTo) {
  // twelve 31-day months of a derived monthly rate compound back to about the annual
  // rate measured with that month's length: (1 + M)^(y/m) = 1 + G
  bransk::KstopeRecord r = row(kLevelAnnual, D(15, 1, 2023), 12, 0, 0);
  ASSERT_EQ(derive_rates(r), RateStatus::Derived);
  // A row at the monthly level takes its M as the entered rate, and the annual 0 written into the
  // row is recomputed.
  bransk::KstopeRecord back = row(kLevelMonthly, D(15, 1, 2023), 0, r.m_stopa, 0);
  ASSERT_EQ(derive_rates(back), RateStatus::Derived);
  EXPECT_NEAR(back.g_stopa, 12, 1e-9);
  EXPECT_NEAR(back.d_stopa, r.d_stopa, 1e-12);
}

TEST(RateDerivation, LevelTextsAreTheStoredWindows1250Texts) {
  EXPECT_EQ(std::strlen(kLevelAnnual), 8u);  // fits CSTRING(9)
  EXPECT_EQ(static_cast<unsigned char>(kLevelAnnual[4]), 0x9a);   // š
  EXPECT_EQ(static_cast<unsigned char>(kLevelMonthly[4]), 0xe8);  // č
  const char padded[9] = {'D', 'n', 'e', 'v', 'n', 'i', ' ', ' ', 0};
  // The level text is read from the whole fixed-width field, and trailing blanks still give the
  // daily level.
  EXPECT_EQ(rate_level(padded, sizeof padded), RateLevel::Daily);
}

}  // namespace
}  // namespace lorvik::test
