// Date pictures: writing a day number in the picture's form and reading a typed date.
#include "runtime/core/date.h"
#include "runtime/core/picture_internal.h"

namespace vel::picture_detail {
namespace {

// The three orders in which date styles put day, month and year.
enum class Order { MonthDayYear, DayMonthYear, YearMonthDay };

// Styles 1 and 2 put the month first, 5 and 6 the day, and every higher style (9 to 12) the year;
// style 10, for example, is YearMonthDay.
Order order_of(int style) {
  if (style <= 2) return Order::MonthDayYear;
  if (style <= 6) return Order::DayMonthYear;
  return Order::YearMonthDay;
}

bool four_digit_year(int style) { return style == 2 || style == 6 || style == 10 || style == 12; }


// A four-digit year is written as two zero-padded pairs, so 2005 gives "20" then "05"; a two-digit
// year keeps only year % 100, so 2005 gives "05".
char* put_year(char* o, int year, bool four) {
  if (!four) return put_two_digits(o, year % 100, '0');
  o = put_two_digits(o, year / 100, '0');
  return put_two_digits(o, year % 100, '0');
}

}  // namespace

// Only the tens digit can become the pad: 7 with pad ' ' gives " 7", with pad '0' gives "07".
char* put_two_digits(char* o, int v, char pad) {
  o[0] = v >= 10 ? static_cast<char>('0' + v / 10) : pad;
  o[1] = static_cast<char>('0' + v % 10);
  return o + 2;
}

// A day outside 1..INT32_MAX gets an empty CivilDate, and a year of 0 from civil_from_day also
// counts as no date; either fills the field with "#". Day 0 without B keeps the default parts and
// prints them as zeros.
void write_date(const Picture& p, int64_t day, char* out) {
  if (day == 0 && p.blank_when_zero()) {
    fill_chars(out, p.width(), ' ');
    return;
  }
  CivilDate c;  // day 0 shows its zero parts
  if (day != 0) {
    c = day > 0 && day <= INT32_MAX ? civil_from_day(static_cast<DayNumber>(day)) : CivilDate{};
    if (c.year == 0) {
      fill_chars(out, p.width(), '#');
      return;
    }
  }
  const Order order = order_of(p.style());
  const bool four = four_digit_year(p.style());
  // The parts start as day, month, year; the swaps reorder them, so 5 March 2024 in style 10
  // becomes {2024, 3, 5}.
  int parts[3] = {c.day, c.month, c.year};
  if (order == Order::MonthDayYear) parts[0] = c.month, parts[1] = c.day;
  if (order == Order::YearMonthDay) parts[0] = c.year, parts[2] = c.day;
  const int year_at = order == Order::YearMonthDay ? 0 : 2;
  char* o = out;
  for (int i = 0; i < 3; ++i) {
    // Styles 11 and 12 have fill 0, so no separator is written: @D12 of 5 March 2024 is
    // "20240305".
    if (i > 0 && p.fill()) *o++ = p.fill();
    // The year goes through put_year, which always zero-pads, so a year-first style never
    // blank-pads its first part.
    if (i == year_at) o = put_year(o, parts[i], four);
    else o = put_two_digits(o, parts[i], i == 0 && !p.zero_padded() ? ' ' : '0');
  }
}

// Each digit run becomes one group: "5.3.2024." with trailing_ok gives values {5, 3, 2024} and
// lengths {1, 1, 4}. Empty text has no runs and returns false.
bool split_digit_groups(std::string_view text, std::string_view separators, bool trailing_ok,
                        DigitGroups* g) {
  *g = DigitGroups{};
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] < '0' || text[i] > '9') return false;
    if (g->count == 3) return false;
    int v = 0, n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      // At most 8 digits keeps v below 100,000,000, within an int.
      if (++n > 8) return false;
      v = v * 10 + (text[i] - '0');
    }
    g->value[g->count] = v;
    g->length[g->count] = n;
    ++g->count;
    const size_t sep_start = i;
    while (i < text.size() && separators.find(text[i]) != std::string_view::npos) ++i;
    if (i == sep_start && i < text.size()) return false;  // a character that is no separator
    // A separator run that ends the text is accepted only when trailing_ok.
    if (i == text.size() && i > sep_start && !trailing_ok) return false;
  }
  return g->count > 0;
}

namespace {

// year_digits records how many year digits were typed, so that one or two digits can be expanded
// later.
struct Ymd {
  int year = 0, month = 0, day = 0;
  int year_digits = 0;
};

// Day, month and year from three separated parts in the picture's order.
bool from_parts(Order order, const DigitGroups& g, Ymd* d) {
  const int* v = g.value;
  const int* n = g.length;
  int yi = 2, mi = 1, di = 0;
  if (order == Order::MonthDayYear) mi = 0, di = 1;
  if (order == Order::YearMonthDay) yi = 0, mi = 1, di = 2;
  // Day and month take one or two digits; the year takes one, two or four, so "5.3.202" is
  // refused.
  if (n[di] > 2 || n[mi] > 2 || n[yi] == 3 || n[yi] > 4) return false;
  *d = {v[yi], v[mi], v[di], n[yi]};
  return true;
}

// Day, month and year from the digits alone: six (two-digit year) or eight.
bool from_digits(Order order, const DigitGroups& g, Ymd* d) {
  // For "05032024" in DayMonthYear, ymod is 10000: the year is 2024, the month 503 % 100 = 3 and
  // the day 503 / 100 = 5.
  const int len = g.length[0], v = g.value[0];
  if (len != 6 && len != 8) return false;
  const int ylen = len - 4;
  const int ymod = ylen == 2 ? 100 : 10000;
  switch (order) {
    case Order::DayMonthYear:  // dd mm yy(yy)
      *d = {v % ymod, v / ymod % 100, v / ymod / 100, ylen};
      break;
    case Order::MonthDayYear:  // mm dd yy(yy)
      *d = {v % ymod, v / ymod / 100, v / ymod % 100, ylen};
      break;
    case Order::YearMonthDay:  // yy(yy) mm dd
      *d = {v / 10000, v / 100 % 100, v % 100, ylen};
      break;
  }
  return true;
}

}  // namespace

PictureStatus read_date(const Picture& p, std::string_view text, DayNumber* out) {
  const std::string_view s = trim_blanks(text);
  if (s.empty()) {
    *out = 0;
    return PictureStatus::Ok;
  }
  DigitGroups g;
  if (!split_digit_groups(s, "./- ", true, &g)) return PictureStatus::BadDate;
  const Order order = order_of(p.style());
  Ymd d;
  // Any count other than three or one, such as "5.3", is BadDate.
  const bool read = g.count == 3 ? from_parts(order, g, &d) : g.count == 1 && from_digits(order, g, &d);
  if (!read) return PictureStatus::BadDate;
  if (d.year_digits <= 2) d.year = expand_two_digit_year(d.year);
  // The year is checked before the day, so 31.02.1700 is DateOutOfRange rather than
  // ImpossibleDate.
  if (d.year < kFirstYear || d.year > kLastYear) return PictureStatus::DateOutOfRange;
  // The month is checked first, so days_in_month only ever sees months 1 to 12.
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > days_in_month(d.year, d.month))
    return PictureStatus::ImpossibleDate;
  *out = make_date(d.month, d.day, d.year);
  return PictureStatus::Ok;
}

}  // namespace vel::picture_detail
