// Number pictures: writing a Decimal into its field and reading a typed number back.
#include "runtime/core/picture_internal.h"

namespace vel::picture_detail {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The parts of Decimal::to_chars's plain text: sign, integer digits without leading
// zeros (none for a zero integer part) and the fraction digits.
struct Digits {
  bool negative = false;
  std::string_view integer, fraction;
  bool is_zero() const {
    for (char c : integer)
      if (c != '0') return false;
    for (char c : fraction)
      if (c != '0') return false;
    return true;
  }
};

Digits split_plain(std::string_view s) {
  Digits d;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    d.negative = s[0] == '-';
    s.remove_prefix(1);
  }
  const size_t dot = s.find('.');
  d.integer = s.substr(0, dot);
  if (dot != std::string_view::npos) d.fraction = s.substr(dot + 1);
  while (!d.integer.empty() && d.integer[0] == '0') d.integer.remove_prefix(1);
  return d;
}

// Integer digits with a "," before every group of three when grouping.
char* put_integer(std::string_view digits, bool grouped, char* o) {
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (grouped && i > 0 && (n - i) % 3 == 0) *o++ = ',';
    *o++ = digits[i];
  }
  return o;
}

}  // namespace

bool write_number(const Picture& p, const Decimal& v, char* out) {
  const int width = p.width(), places = p.places();
  // 31 integer digits and 31 places, sign and point.
  char plain[72];
  const size_t n = v.to_chars(plain, sizeof plain, places);
  if (n == 0) {
    fill_chars(out, width, '#');
    return false;
  }
  Digits d = split_plain(std::string_view(plain, n));
  if (d.is_zero()) {
    if (p.blank_when_zero()) {
      fill_chars(out, width, ' ');
      return true;
    }
    d.negative = false;
  }
  const bool grouped = p.fill() == 0;
  // A zero integer part shows as "0" unless only that digit is too much.
  int int_shown = d.integer.empty() ? 1 : static_cast<int>(d.integer.size());
  const int commas = grouped ? (int_shown - 1) / 3 : 0;
  const int tail = places > 0 ? places + 1 : 0;
  int total = d.negative + int_shown + commas + tail;
  if (total > width && d.integer.empty() && places > 0) {
    int_shown = 0;
    --total;
  }
  if (total > width) {
    fill_chars(out, width, '#');
    return false;
  }
  const int pad = width - total;
  char* o = out;
  if (p.fill() == '0') {
    if (d.negative) *o++ = '-';
    fill_chars(o, pad, '0');
    o += pad;
  } else {
    fill_chars(o, pad, ' ');
    o += pad;
    if (d.negative) *o++ = '-';
  }
  if (int_shown > 0) {
    if (d.integer.empty()) *o++ = '0';
    else o = put_integer(d.integer, grouped, o);
  }
  if (places > 0) {
    *o++ = '.';
    for (int i = 0; i < places; ++i) *o++ = i < static_cast<int>(d.fraction.size()) ? d.fraction[i] : '0';
  }
  return true;
}

namespace {

// Integer digits of a typed number, with grouping commas checked: every comma must
// be followed by exactly three digits, and the first group has one to three.
// Returns the characters read, or -1 for misplaced commas.
int scan_integer(std::string_view s, char* digits, int* count, int capacity) {
  int i = 0, run = 0, groups = 0;
  *count = 0;
  const int n = static_cast<int>(s.size());
  for (; i < n && (is_digit(s[i]) || s[i] == ','); ++i) {
    if (s[i] == ',') {
      if (run == 0 || (groups == 0 ? run > 3 : run != 3)) return -1;
      ++groups;
      run = 0;
      continue;
    }
    ++run;
    // Leading zeros carry nothing; the rest is bounded by the 31 digits of a Decimal.
    if (*count == 0 && s[i] == '0') continue;
    if (*count < capacity) digits[*count] = s[i];
    ++*count;
  }
  if (groups > 0 && run != 3) return -1;
  return i;
}

}  // namespace

PictureStatus read_number(std::string_view text, int max_fraction, Decimal* out) {
  std::string_view s = trim_blanks(text);
  if (s.empty()) {
    *out = Decimal();
    return PictureStatus::Ok;
  }
  bool negative = false, signed_before = false;
  if (s[0] == '-' || s[0] == '+') {
    negative = s[0] == '-';
    signed_before = true;
    s = trim_blanks(s.substr(1));
  }
  // clean[0] is kept for the sign: "-" + 31 digits + "." + up to 32 fraction digits.
  char clean[72];
  int len = 1;
  int int_digits = 0;
  const int used = scan_integer(s, clean + len, &int_digits, Decimal::kMaxDigits);
  if (used < 0) return PictureStatus::NotANumber;
  if (int_digits > Decimal::kMaxDigits) return PictureStatus::TooLarge;
  bool any_digit = used > 0;
  len += int_digits;
  if (int_digits == 0) clean[len++] = '0';
  s.remove_prefix(static_cast<size_t>(used));
  if (!s.empty() && s[0] == '.') {
    s.remove_prefix(1);
    int keep = max_fraction < 0 ? Decimal::kMaxDigits - int_digits : max_fraction;
    if (keep > 32) keep = 32;
    const int point = len;
    clean[len++] = '.';
    size_t i = 0;
    for (; i < s.size() && is_digit(s[i]); ++i)
      if (static_cast<int>(i) < keep) clean[len++] = s[i];
    if (len == point + 1) len = point;  // "5." is 5
    any_digit = any_digit || i > 0;
    s.remove_prefix(i);
  }
  if (!any_digit) return PictureStatus::NotANumber;
  s = trim_blanks(s);
  if (!signed_before && !s.empty() && s[0] == '-') {
    negative = true;
    s = trim_blanks(s.substr(1));
  }
  if (!s.empty()) return PictureStatus::NotANumber;
  int from = 1;
  if (negative) clean[from = 0] = '-';
  Decimal v;
  if (!Decimal::parse(std::string_view(clean + from, static_cast<size_t>(len - from)), &v))
    return PictureStatus::TooLarge;
  *out = v;
  return PictureStatus::Ok;
}

}  // namespace vel::picture_detail
