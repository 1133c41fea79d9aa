/*
 * Converts between calendar dates, day numbers and clock values. Two private routines turn a
 * Gregorian date into days since 1970-01-01 and back again. kEpoch shifts that count so that 1
 * January 1801 is day 4. make_date and civil_from_day go through these routines and answer 0 or an
 * empty date outside kFirstYear..kLastYear. Clock values are hundredths of a second since midnight
 * plus one, wrapped to a single day. today and clock_now read local time through local_now.
 */
#include "runtime/core/date.h"

#include <ctime>
#include <sys/time.h>

namespace vel {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
int64_t days_from_civil(int64_t y, int m, int d) {
  // The year is counted from March, so the leap day comes last. 400-year eras of 146097 days are
  // split off, so the arithmetic within an era stays non-negative.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate civil_from_days(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

// 1 January 1801 is day 4.
const int64_t kEpoch = days_from_civil(kFirstYear, 1, 1) - 4;
const int64_t kLastDay = days_from_civil(kLastYear, 12, 31) - kEpoch;

// Rounds toward negative infinity, unlike plain division: floor_div(-1, 12) is -1, not 0.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

struct tm local_now(int* hundredths) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm t;
  localtime_r(&tv.tv_sec, &t);
  if (hundredths) *hundredths = static_cast<int>(tv.tv_usec / 10000);
  return t;
}

}  // namespace

bool is_leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return m == 2 && is_leap_year(y) ? 29 : kDays[m - 1];
}

int expand_two_digit_year(int yy) {
  const int now = local_now(nullptr).tm_year + 1900;
  int y = now - now % 100 + yy;
  // If the current year ends in 50, yy 75 first gives the same century's 75. That is 25 years
  // ahead, past the 19-year window, so it moves back 100 years.
  if (y > now + 19) y -= 100;
  if (y < now - 80) y += 100;
  return y;
}

DayNumber make_date(int month, int day, int year) {
  if (year >= 0 && year < 100) year = expand_two_digit_year(year);
  const int64_t m0 = static_cast<int64_t>(month) - 1;
  const int64_t y = year + floor_div(m0, 12);
  const int m = static_cast<int>(m0 - floor_div(m0, 12) * 12) + 1;
  // Years one outside the range still pass here, because the day may carry the date back inside.
  // Month 0 of 1801 with day 32 becomes 1 January 1801, which is day 4.
  if (y < kFirstYear - 1 || y > kLastYear + 1) return 0;
  const int64_t n = days_from_civil(y, m, 1) + day - 1 - kEpoch;
  if (n < 4 || n > kLastDay) return 0;
  return static_cast<DayNumber>(n);
}

CivilDate civil_from_day(DayNumber day) {
  if (day < 4 || day > kLastDay) return {};
  return civil_from_days(day + kEpoch);
}

int day_of_week(DayNumber day) { return day <= 0 ? -1 : day % 7; }

DayNumber today() {
  const struct tm t = local_now(nullptr);
  return make_date(t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
}

ClockTime clock_now() {
  int cs = 0;
  const struct tm t = local_now(&cs);
  return make_time(t.tm_hour, t.tm_min, t.tm_sec, cs);
}

ClockTime make_time(int hour, int minute, int second, int hundredths) {
  int64_t cs = ((static_cast<int64_t>(hour) * 60 + minute) * 60 + second) * 100 + hundredths;
  // The count wraps to one day before the +1 is added. make_time(24, 0, 0) gives 1, and
  // make_time(-1, 0, 0) gives 8280001, which is 23:00.
  cs %= 8640000;
  if (cs < 0) cs += 8640000;
  return static_cast<ClockTime>(cs + 1);
}

ClockParts clock_parts(ClockTime t) {
  if (t <= 0) return {};
  int64_t cs = (static_cast<int64_t>(t) - 1) % 8640000;
  ClockParts p;
  p.hundredths = static_cast<int>(cs % 100);
  cs /= 100;
  p.second = static_cast<int>(cs % 60);
  cs /= 60;
  p.minute = static_cast<int>(cs % 60);
  p.hour = static_cast<int>(cs / 60);
  return p;
}

}  // namespace vel

extern "C" {
int32_t Vel$DATE(int32_t month, int32_t day, int32_t year) { return vel::make_date(month, day, year); }
int32_t Vel$YEAR(int32_t day) { return vel::civil_from_day(day).year; }
int32_t Vel$MONTH(int32_t day) { return vel::civil_from_day(day).month; }
int32_t Vel$DAY(int32_t day) { return vel::civil_from_day(day).day; }
int32_t Vel$TODAY() { return vel::today(); }
int32_t Vel$CLOCK() { return vel::clock_now(); }
}
