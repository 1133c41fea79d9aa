/*
 * Gives the day counts of a day number's year and month through the runtime's civil-date
 * conversion and leap-year rule.
 */
#include "modules/interest/calendar.h"

#include "runtime/core/date.h"

namespace lorvik {

int32_t BRDG(int32_t date) {
  const int year = vel::civil_from_day(date).year;  // 0 for no date
  return vel::is_leap_year(year) ? 366 : 365;
}

int32_t BRDM(int32_t date) {
  const vel::CivilDate d = vel::civil_from_day(date);
  return vel::days_in_month(d.year, d.month);  // 0 for month 0
}

}  // namespace lorvik
