// Days in a date's year and month: the year length of the compound method and the
// month and year lengths of the rate conversion.
//
// Both follow the runtime's own calendar (the Gregorian one), so a year length
// always agrees with the day counts of the calculation, which are plain differences
// of day numbers: a whole year of days is exactly one year of interest.
#pragma once
#include <cstdint>

namespace lorvik {

// Days of the year of `date` (a day number): 366 in a leap year, else 365. Day 0
// (no date) counts as year 0, a leap year.
int32_t BRDG(int32_t date);

// Days of the month of `date`: 28 to 31; 0 for day 0 (no date: no month).
int32_t BRDM(int32_t date);

}  // namespace lorvik
