// Time pictures: writing a clock value in the picture's form and reading a typed time.
#include "runtime/core/date.h"
#include "runtime/core/picture_internal.h"

namespace vel::picture_detail {
namespace {

// write_time prints every negative value and every value above this bound as a field filled with
// '#'.
constexpr int64_t kLastClock = 8640000;  // 23:59:59.99


}  // namespace

void write_time(const Picture& p, int64_t t, char* out) {
  // A zero time prints as blanks only when the picture asks for that; otherwise it falls through
  // and prints as midnight.
  if (t == 0 && p.blank_when_zero()) {
    fill_chars(out, p.width(), ' ');
    return;
  }
  if (t < 0 || t > kLastClock) {
    fill_chars(out, p.width(), '#');
    return;
  }
  const ClockParts c = clock_parts(static_cast<ClockTime>(t));  // 0 shows as midnight
  const int style = p.style();
  // A time of 9:05:07 gives "09:05" in style 1, "09:05:07" in style 4, "090507" in style 5 and
  // "0905" in any other style; without zero padding the hour's leading zero becomes a blank.
  const bool colons = style == 1 || style == 4;
  const bool seconds = style == 4 || style == 5;
  char* o = put_two_digits(out, c.hour, p.zero_padded() ? '0' : ' ');
  if (colons) *o++ = ':';
  o = put_two_digits(o, c.minute, '0');
  if (seconds) {
    if (colons) *o++ = ':';
    put_two_digits(o, c.second, '0');
  }
}

PictureStatus read_time(std::string_view text, ClockTime* out) {
  const std::string_view s = trim_blanks(text);
  if (s.empty()) {
    *out = 0;
    return PictureStatus::Ok;
  }
  DigitGroups g;
  if (!split_digit_groups(s, ":. ", false, &g)) return PictureStatus::BadTime;
  int hour = 0, minute = 0, second = 0;
  if (g.count == 1) {
    // h, hh, hmm, hhmm, hmmss, hhmmss
    const int len = g.length[0], v = g.value[0];
    if (len > 6) return PictureStatus::BadTime;
    // Digits after the hour: "930" has tail 2, so div is 100, hour 9 and minute 30; "143015" has
    // tail 4, giving 14, 30 and 15.
    const int tail = len <= 2 ? 0 : (len <= 4 ? 2 : 4);
    int div = 1;
    for (int i = 0; i < tail; ++i) div *= 10;
    hour = v / div;
    if (tail == 2) minute = v % 100;
    if (tail == 4) minute = v / 100 % 100, second = v % 100;
  } else {
    for (int i = 0; i < g.count; ++i)
      if (g.length[i] > 2) return PictureStatus::BadTime;
    hour = g.value[0];
    minute = g.value[1];
    if (g.count == 3) second = g.value[2];
  }
  // Both forms are range-checked only here, so "2460" and "25:00" both fail.
  if (hour > 23 || minute > 59 || second > 59) return PictureStatus::BadTime;
  *out = make_time(hour, minute, second);
  return PictureStatus::Ok;
}

}  // namespace vel::picture_detail
