// Display pictures: how a value is shown in lists, entries, reports and export lines,
// and how the text a user typed is read back.
//
// A picture is parsed once into a Picture (a few bytes, trivially copyable) and then
// used for any number of calls; formatting writes into the caller's buffer and never
// allocates. Picture letters are read without case and a leading "@" is optional, so
// "@n05", "@N05" and "n05" are the same picture. Blanks around the text are ignored
// (pictures often come from blank-padded STRING fields).
//
// Numbers  @N[-][0|_]width[.places][B]
//   width   the whole field, sign, point and grouping commas included (1..255).
//   0 / _   pad on the left with zeros / blanks; either one means no grouping.
//           Without a fill character thousands are grouped with "," and the number
//           is right-aligned with blanks.
//   places  digits after the ".", rounded half away from zero (0..31).
//   -       a leading minus for negatives. A negative number shows its minus with or
//           without it; the minus always stands first, before zero fill:
//           @n05 of -42 is "-0042".
//   B       a value that shows as zero (after rounding) shows as blanks.
//   A value that needs more than width characters shows as width "#" characters.
//   When only the leading "0" of a fraction does not fit, it is dropped: @N-_4.2 of
//   -0.5 is "-.50". Negative zero never shows: -0.001 in @n6.2 is "  0.00".
//
// Strings  @Sn: n characters (1..65535), cut or padded on the right with blanks.
//
// Dates    @D[0]n[sep][B]
//   n   1 mm/dd/yy     2 mm/dd/yyyy   5 dd/mm/yy     6 dd/mm/yyyy
//       9 yy/mm/dd    10 yyyy/mm/dd  11 yymmdd      12 yyyymmdd
//      17 the locale's short date (set_locale_short_date; dd.mm.yyyy by default)
//   sep "/" (the default), ".", "-" or "_" (a blank); not allowed with 11 and 12.
//   0   pads the first part with a zero. Without it a day or month in the first
//       place is padded with a blank, so the width never changes: @D6. of 5 March
//       2024 is " 5.03.2024", @D06. is "05.03.2024". Years are always written with
//       all their digits (@D9 of 2005-01-02 is "05/01/02").
//   B   day 0 (no date) shows as blanks; without B it shows its zero parts
//       (" 0/00/00"). A number that is no date of 1801..9999 shows as "#".
//
// Times    @T[0]n[B]
//   n   1 hh:mm   2 hhmm   4 hh:mm:ss   5 hhmmss
//       7 the locale's short time (set_locale_short_time; hh:mm by default)
//   0   pads the hour with a zero; without it the hour is blank-padded (" 9:05").
//   B   time 0 (no time) shows as blanks; without B it shows as midnight.
//   Seconds are cut, not rounded (a clock never shows a minute that has not come).
//   A number outside 0..8640000 shows as "#".
//
// Any value can be shown with any picture: a number with a date picture is a day
// number, with a time picture a clock value, with a string picture its plain text;
// a text with a number, date or time picture is read as a number first (unreadable
// text counts as 0).
#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/decimal.h"
#include "runtime/core/types.h"
#include "runtime/core/value.h"

namespace vel {

enum class PictureStatus : uint8_t {
  Ok = 0,
  BadPicture = 1,      // the picture text is malformed
  WrongPicture = 2,    // a date or time was asked for through a picture of another kind
  NotANumber = 3,      // the text is not a number
  TooLarge = 4,        // the number has more than 31 digits or does not fit the picture
  BadDate = 5,         // the text is not a date in the picture's form
  ImpossibleDate = 6,  // a day or month that does not exist, such as 31.02.2024
  DateOutOfRange = 7,  // a year before 1801 or after 9999
  BadTime = 8,         // not a time, or an hour, minute or second out of range
  FieldRejected = 9,   // the target field cannot hold the value (too large for it)
};

// A short English text for a status ("ok" for Ok), for messages and logs.
const char* picture_status_text(PictureStatus s);

class Picture {
 public:
  enum class Kind : uint8_t { Number, String, Date, Time };

  // A string picture of width 0: formats nothing.
  constexpr Picture() = default;

  // Parses a picture text. Returns false, leaves *out unchanged and, when why is
  // given, points it at a static English text naming the fault.
  static bool parse(std::string_view text, Picture* out, const char** why = nullptr);

  Kind kind() const { return kind_; }
  // Characters of every formatted text of this picture.
  int width() const { return width_; }
  // Number pictures: digits after the point; 0 for the other kinds.
  int places() const { return places_; }
  // Number pictures: '0', ' ' or 0 for grouped. Date pictures: the separator, 0 for
  // none. 0 for the others.
  char fill() const { return fill_; }
  // B: zero (no date, no time) shows as blanks.
  bool blank_when_zero() const { return blank_; }
  // Date and time pictures: the style number after resolving 17 and 7 through the
  // locale; 0 for the others.
  int style() const { return style_; }
  // Dates and times: the first part is padded with a zero (@D05, @T04).
  bool zero_padded() const { return zero_pad_; }
  // Number pictures: the "-" flag (kept for callers that show it; a negative number
  // shows its minus either way).
  bool leading_minus() const { return minus_; }

 private:
  Kind kind_ = Kind::String;
  uint8_t style_ = 0;
  uint8_t places_ = 0;
  char fill_ = 0;
  bool blank_ = false;
  bool zero_pad_ = false;
  bool minus_ = false;
  uint16_t width_ = 0;
};

// --- the locale's short date and time ------------------------------------------------

// @D17 and @T7 stand for the locale's short date and time. They default to the
// Serbian convention dd.mm.yyyy ("@D06.") and hh:mm ("@T01"). A program changes them
// once, at start-up, with a date picture (its style, separator and leading 0; a B is
// ignored) or a time picture (style and leading 0). A picture parsed before the
// change keeps the old form. Safe to call from any thread. Returns false, changing
// nothing, for a malformed picture or one of another kind.
bool set_locale_short_date(std::string_view date_picture);
bool set_locale_short_time(std::string_view time_picture);

// --- formatting ----------------------------------------------------------------------

// Each writes exactly p.width() characters to buf, followed by a NUL when size leaves
// room, and returns p.width(). When size < p.width() it writes nothing and returns 0.
// Never allocates.
size_t format(const Picture& p, const Decimal& v, char* buf, size_t size);
// REAL values go through their nearest 15-digit decimal, so 2.675 rounds to 2.68 as
// it reads; NaN and infinities show as "#" (blanks for a string picture).
size_t format(const Picture& p, double v, char* buf, size_t size);
size_t format_integer(const Picture& p, int64_t v, char* buf, size_t size);
// Integers of any width, DayNumber and ClockTime included: the picture decides what
// the number means (a day number with a date picture, a clock value with a time one).
template <std::integral T>
size_t format(const Picture& p, T v, char* buf, size_t size) {
  return format_integer(p, static_cast<int64_t>(v), buf, size);
}
size_t format(const Picture& p, std::string_view text, char* buf, size_t size);
// The value a field holds. Numeric fields (DECIMAL included) go through Decimal, so
// a DECIMAL never passes through a double; text fields are read as they hold.
size_t format(const Picture& p, const FieldRef& f, char* buf, size_t size);

// The same, returning the text (allocates).
template <class V>
std::string format(const Picture& p, const V& v) {
  std::string s(static_cast<size_t>(p.width()), ' ');
  format(p, v, s.data(), s.size());
  return s;
}

// --- deformatting --------------------------------------------------------------------
//
// Reading back the text a user typed. Every function returns a status and touches its
// target only on Ok. Blank text is 0 (no number, no date, no time) and Ok.
//
// Numbers: blanks around; a sign "-" or "+" before the digits (blanks may follow it)
//   or "-" after them; leading zeros; grouping commas, which must stand every three
//   digits ("1,234,567.5"; "12,50" is refused rather than read as 1250); a "." and
//   the fraction. More decimals than the picture's places are rounded half away from
//   zero. A number the picture would show as "#" is TooLarge.
// Dates: the picture's order of day, month and year, separated by ".", "/", "-" or
//   blanks (a trailing "." as in "5.3.2024." is allowed), or the digits alone as
//   ddmmyy / ddmmyyyy (in the picture's order); a two-digit year is the nearest year
//   within 80 years before and 19 after today. Impossible days and months are
//   ImpossibleDate, years outside 1801..9999 DateOutOfRange.
// Times: h, hh, hh:mm, hh:mm:ss (":" "." or a blank between the parts) or the digits
//   alone as hmm, hhmm, hmmss, hhmmss; 0..23 hours, 0..59 minutes and seconds.
// Strings: the text cut to the picture's width.

// Number pictures give the number; date pictures the day number; time pictures the
// clock value; string pictures the number the text holds.
PictureStatus deformat(const Picture& p, std::string_view text, Decimal* out);
// Date pictures only (else WrongPicture).
PictureStatus deformat_date(const Picture& p, std::string_view text, DayNumber* out);
// Time pictures only (else WrongPicture).
PictureStatus deformat_time(const Picture& p, std::string_view text, ClockTime* out);
// Into a field, converted to its type (a text field receives the number's plain text,
// the way program code assigns a number to a string; with a string picture it
// receives the text itself). FieldRejected when the field cannot hold the value: an
// integer field outside its range (99999 is never stored as 32767 in a SHORT), a
// DECIMAL with too few digits. The field is unchanged unless the result is Ok.
PictureStatus deformat(const Picture& p, std::string_view text, const FieldRef& target);

}  // namespace vel

// The C exports for program code. Pictures are passed as text (parsed on each call);
// fields as their runtime type code (types.h), address, size and places.
extern "C" {
// Formats a field with a picture into out: the picture's width in characters, NUL
// terminated when out_size leaves room. Returns the width, or 0 (out untouched) for a
// malformed picture or a buffer that is too small.
size_t Vel$FORMAT(const char* picture, uint32_t type, const void* address, uint32_t size,
                  uint32_t places, char* out, size_t out_size);
// Reads the text a user typed into a field through a picture. Returns 0 on success,
// else a PictureStatus number with the field unchanged.
int32_t Vel$DEFORMAT(const char* picture, const char* text, uint32_t type, void* address,
                     uint32_t size, uint32_t places);
}
