// Day numbers and times of day: the one origin for every module, driver and stored value.
//
// Day numbers count days in the Gregorian calendar: 4 is 1 January 1801 (so day 1 is
// 29 December 1800) and 0 means "no date". Dates from 1801 to 9999 are supported; a
// date outside that range yields 0. Day numbers are plain LONGs: tables store them as
// integers and SQL compares them as numbers, so the origin must never change.
//
// Times count hundredths of a second since midnight plus one: 1 is 00:00:00.00 and
// 8640000 is 23:59:59.99; 0 means "no time".
#pragma once
#include <cstdint>

#include "runtime/core/types.h"

namespace vel {

struct CivilDate {
  int year = 0;   // 1801..9999, 0 for no date
  int month = 0;  // 1..12
  int day = 0;    // 1..31
};

struct ClockParts {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

constexpr int kFirstYear = 1801;
constexpr int kLastYear = 9999;

// The day number of a calendar date. Months and days out of range are normalised:
// month 13 is January of the next year, month 0 December of the year before, day 0
// the last day of the month before, day 32 of January the 1st of February. Years
// 0..99 are read as the nearest year within 80 years before and 19 after today.
// Returns 0 when the result falls outside 1801..9999.
DayNumber make_date(int month, int day, int year);

// The calendar date of a day number; {0,0,0} for 0 or a number out of range.
CivilDate civil_from_day(DayNumber day);

// Day of week: 0 Sunday .. 6 Saturday (the day number modulo 7). -1 for no date.
int day_of_week(DayNumber day);

bool is_leap_year(int year);
int days_in_month(int year, int month);

// Today's date and the time of day now, in local time.
DayNumber today();
ClockTime clock_now();

// A clock value from its parts (out-of-range parts are carried like a 24h clock and
// wrap past midnight), and the parts of a clock value (all zero for 0).
ClockTime make_time(int hour, int minute, int second, int hundredths = 0);
ClockParts clock_parts(ClockTime t);

// Reads a two-digit year as the nearest year in [this year - 80, this year + 19].
int expand_two_digit_year(int yy);

}  // namespace vel

// The runtime's exports with the names program code and drivers use.
extern "C" {
int32_t Vel$DATE(int32_t month, int32_t day, int32_t year);
int32_t Vel$YEAR(int32_t day);
int32_t Vel$MONTH(int32_t day);
int32_t Vel$DAY(int32_t day);
int32_t Vel$TODAY();
int32_t Vel$CLOCK();
}
