// The pieces picture.cc puts together: one writer and one reader per kind of picture.
// Internal to runtime/core; callers use picture.h.
//
// The writers fill exactly p.width() characters of out (the caller has checked the
// room) and never allocate.
#pragma once
#include <cstdint>
#include <string_view>

#include "runtime/core/decimal.h"
#include "runtime/core/picture.h"

namespace vel::picture_detail {

void fill_chars(char* out, int count, char c);

// The locale's short date and time as style, separator and padding (the forms @D17
// and @T7 take when a picture is parsed).
struct LocaleDate {
  uint8_t style;
  char separator;  // 0 for none
  bool zero_pad;
};
struct LocaleTime {
  uint8_t style;
  bool zero_pad;
};
LocaleDate locale_short_date();
LocaleTime locale_short_time();

// --- numbers (picture_number.cc) ---

// Writes v with a number picture. Returns false, with out all "#", when it does not fit.
bool write_number(const Picture& p, const Decimal& v, char* out);

// Reads the number in a typed text (the forms picture.h lists), not rounded. Digits of
// the fraction beyond max_fraction are dropped unread, which keeps rounding half away
// from zero to max_fraction - 1 places exact; -1 keeps as many as a Decimal holds.
// Ok with 0 for blank text; NotANumber or TooLarge (over 31 digits) otherwise.
PictureStatus read_number(std::string_view text, int max_fraction, Decimal* out);

// --- dates and times (picture_date.cc, picture_time.cc) ---

// Writes a day number with a date picture; "#" for a number that is no date.
void write_date(const Picture& p, int64_t day, char* out);
// Reads a typed date in the picture's order.
PictureStatus read_date(const Picture& p, std::string_view text, DayNumber* out);

// Writes a clock value with a time picture; "#" outside 0..8640000.
void write_time(const Picture& p, int64_t t, char* out);
PictureStatus read_time(std::string_view text, ClockTime* out);

// --- shared by the writers and readers ---

// The text without blanks (and NULs, which CSTRING buffers leave) at either end.
std::string_view trim_blanks(std::string_view text);

// Two digits of v (0..99) at o, a tens digit of 0 written as pad; returns o + 2.
char* put_two_digits(char* o, int v, char pad);

// Up to three runs of digits (each at most 8 digits) separated by runs of the given
// separator characters. False for any other character, a separator first, more than
// three runs, or (unless trailing_ok) a separator last.
struct DigitGroups {
  int count = 0;
  int value[3] = {0, 0, 0};
  int length[3] = {0, 0, 0};
};
bool split_digit_groups(std::string_view text, std::string_view separators, bool trailing_ok,
                        DigitGroups* g);

}  // namespace vel::picture_detail
