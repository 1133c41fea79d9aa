/*
 * Classifies the MGD text of a KSTOPE row into a rate level. derive_rates then checks the row's
 * date and entered rate and fills the other three rates from the entered one, using that date's
 * year and month lengths.
 */
#include "modules/interest/rates.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "modules/interest/calendar.h"
#include "modules/interest/stored_e.h"
#include "runtime/core/decimal.h"
#include "runtime/core/text.h"

namespace lorvik {

const char kLevelAnnual[] = "Godi\x9anji";
const char kLevelMonthly[] = "Mese\xe8ni";
const char kLevelDaily[] = "Dnevni";

RateLevel rate_level(const char* mgd, size_t size) {
  // Trailing blanks are clipped and the length is bounded by the field, since MGD need not end in
  // a zero byte.
  const std::string_view text = vel::clip(std::string_view(mgd, strnlen(mgd, size)));
  if (text == kLevelAnnual) return RateLevel::Annual;
  if (text == kLevelMonthly) return RateLevel::Monthly;
  if (text == kLevelDaily) return RateLevel::Daily;
  return RateLevel::Other;
}

namespace {

// (1 + rate/100)^exponent - 1, in percent, the power taken through the stored e.
double via_e(double rate, double exponent) {
  return (std::pow(kStoredE, exponent * std::log(1 + rate / 100)) - 1) * 100;
}

// (1 + rate/100)^exponent - 1, in percent, the power taken directly.
double direct(double rate, double exponent) {
  return (std::pow(1 + rate / 100, exponent) - 1) * 100;
}

}  // namespace

RateStatus derive_rates(bransk::KstopeRecord& row) {
  const RateLevel level = rate_level(row.mgd, sizeof row.mgd);
  if (level == RateLevel::Other) return RateStatus::NotEntered;
  const double y = BRDG(row.datum);
  const double m = BRDM(row.datum);
  // A day number of 0 or below, or one whose month is 0, has no usable lengths.
  if (row.datum <= 0 || m == 0) return RateStatus::NoDate;
  const double entered = level == RateLevel::Annual    ? row.g_stopa
                         : level == RateLevel::Monthly ? row.m_stopa
                                                       : row.d_stopa;
  // log(1 + r/100) needs r above -100; a NaN fails the comparison too.
  if (!(entered > -100) || !std::isfinite(entered)) return RateStatus::OutOfRange;
  switch (level) {
    case RateLevel::Annual: {
      // 1/y through the runtime's decimal division, so the daily exponent matches the runtime's
      // arithmetic.
      const double one_day =
          vel::Decimal::div(vel::Decimal::from_long(1), vel::Decimal::from_long(static_cast<int64_t>(y)))
              .to_double();
      // G = 10 on a 31-day month of a 365-day year gives M = (1.1^(31/365) - 1) * 100 ≈ 0.813 and
      // P = 10/365 ≈ 0.0274.
      row.m_stopa = via_e(entered, m / y);
      row.d_stopa = direct(entered, one_day);
      row.p_stopa = entered / y;
      break;
    }
    case RateLevel::Monthly:
      row.g_stopa = via_e(entered, y / m);
      row.d_stopa = direct(entered, 1 / m);
      row.p_stopa = entered / m;
      break;
    case RateLevel::Daily:
      row.g_stopa = direct(entered, y);
      row.m_stopa = direct(entered, m);
      row.p_stopa = entered;
      break;
    // Unreachable: Other returned NotEntered above.
    case RateLevel::Other:
      break;
  }
  return RateStatus::Derived;
}

}  // namespace lorvik
