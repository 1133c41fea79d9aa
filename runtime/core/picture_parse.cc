// Picture texts to Picture values, the locale's short forms and the status texts.
#include <atomic>

#include "runtime/core/picture.h"
#include "runtime/core/picture_internal.h"

namespace vel {
namespace picture_detail {
namespace {

// The locale setting, packed so that a reader never sees half of a change:
// date: style | separator << 8 | zero_pad << 16; time: style | zero_pad << 8.
constexpr uint32_t pack_date(int style, char sep, bool zero) {
  // The separator is cast to uint8_t before widening, so a negative char cannot spread into higher
  // bits. Bits 0 to 7 hold the style, 8 to 15 the separator and bit 16 the zero-pad flag.
  return static_cast<uint32_t>(style) | static_cast<uint32_t>(static_cast<uint8_t>(sep)) << 8 |
         static_cast<uint32_t>(zero) << 16;
}
// Bits 0 to 7 hold the style and bit 8 the zero-pad flag.
constexpr uint32_t pack_time(int style, bool zero) {
  return static_cast<uint32_t>(style) | static_cast<uint32_t>(zero) << 8;
}
// Serbian: dd.mm.yyyy and hh:mm.
std::atomic<uint32_t> g_short_date{pack_date(6, '.', true)};
// Each setting is one atomic word, so a reader gets the whole old form or the whole new one.
// Relaxed loads and stores impose no order on other memory.
std::atomic<uint32_t> g_short_time{pack_time(1, true)};

}  // namespace

LocaleDate locale_short_date() {
  const uint32_t v = g_short_date.load(std::memory_order_relaxed);
  return {static_cast<uint8_t>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), ((v >> 16) & 1) != 0};
}

LocaleTime locale_short_time() {
  const uint32_t v = g_short_time.load(std::memory_order_relaxed);
  return {static_cast<uint8_t>(v & 0xFF), ((v >> 8) & 1) != 0};
}

// A count of 0 or less writes nothing.
void fill_chars(char* out, int count, char c) {
  for (int i = 0; i < count; ++i) out[i] = c;
}

// NULs count as blanks. Text made only of blanks gives an empty view.
std::string_view trim_blanks(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\0')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\0')) --e;
  return text.substr(b, e - b);
}

}  // namespace picture_detail

namespace {

using picture_detail::locale_short_date;
using picture_detail::locale_short_time;

// What a picture text says, before it becomes a Picture.
struct Fields {
  // The defaults match a default Picture: a string picture of width 0.
  Picture::Kind kind = Picture::Kind::String;
  int width = 0, places = 0, style = 0;
  char fill = 0;
  bool blank = false, zero_pad = false, minus = false;
};

// Reads a picture text left to right. Letters compare without case.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}
  bool at_end() const { return i_ == s_.size(); }
  char peek() const { return at_end() ? '\0' : s_[i_]; }
  char peek_next() const { return i_ + 1 < s_.size() ? s_[i_ + 1] : '\0'; }
  // Letter matching ignores case only when c is an upper-case letter: eat('N') takes "n", but
  // eat('n') would not take "N". Other characters must match exactly. At the end peek gives '\0'.
  bool eat(char c) {
    const char p = peek();
    if (p == c || (c >= 'A' && c <= 'Z' && p == c + ('a' - 'A'))) {
      ++i_;
      return true;
    }
    return false;
  }
  // Up to max_digits decimal digits; -1 when there are none or too many.
  int number(int max_digits) {
    // Digits are consumed until the first non-digit. Going over max_digits returns -1 with the
    // digits read so far left consumed: number(3) on "1000" is -1.
    int v = 0, n = 0;
    while (!at_end() && s_[i_] >= '0' && s_[i_] <= '9') {
      if (++n > max_digits) return -1;
      v = v * 10 + (s_[i_++] - '0');
    }
    return n == 0 ? -1 : v;
  }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// @N[-][0|_]width[.places][B]
const char* read_number_picture(Reader& r, Fields* f) {
  f->kind = Picture::Kind::Number;
  f->minus = r.eat('-');
  // A '0' or '_' right after N or "-" is the fill, so "@N05" has zero fill and width 5, while
  // "@N10" has width 10 and grouping.
  if (r.peek() == '0' || r.peek() == '_') {
    f->fill = r.peek() == '0' ? '0' : ' ';
    r.eat(r.peek());
  }
  if (!is_digit(r.peek())) return "a number picture needs a width";
  f->width = r.number(3);
  if (f->width < 1 || f->width > 255) return "the width of a number picture must be 1 to 255";
  if (r.eat('.')) {
    // A "." with no digits after it gives -1 and is refused.
    f->places = r.number(2);
    if (f->places < 0 || f->places > 31) return "a number picture has 0 to 31 places after the point";
    // The width must hold the point and the places: @N3.2 is accepted, @N2.2 is not.
    if (f->places > 0 && f->width < f->places + 1) return "the places do not fit the width";
  }
  f->blank = r.eat('B');
  return nullptr;
}

// 0 marks an unknown style. Style 17 is resolved through the locale before its width is asked for.
int date_width(int style) {
  switch (style) {
    case 1: case 5: case 9: return 8;
    case 2: case 6: case 10: return 10;
    case 11: return 6;
    case 12: return 8;
    default: return 0;
  }
}

// @D[0]n[sep][B]
const char* read_date_picture(Reader& r, Fields* f) {
  f->kind = Picture::Kind::Date;
  // A '0' counts as the padding flag only when a digit follows it; "@D0" reads 0 as the style and
  // is refused as unknown.
  if (r.peek() == '0' && is_digit(r.peek_next())) f->zero_pad = r.eat('0');
  f->style = r.number(2);
  // The locale form is copied in at parse time. No separator is read after 17, so "@D17." fails
  // the end check. A typed 0 flag stays even when the locale has none.
  if (f->style == 17) {
    const picture_detail::LocaleDate loc = locale_short_date();
    f->style = loc.style;
    f->fill = loc.separator;
    f->zero_pad = f->zero_pad || loc.zero_pad;
  } else {
    if (date_width(f->style) == 0) return "unknown date picture (1, 2, 5, 6, 9, 10, 11, 12 or 17)";
    const char sep = r.peek();
    if (sep == '/' || sep == '.' || sep == '-' || sep == '_') {
      if (f->style >= 11) return "dates 11 and 12 have no separator";
      r.eat(sep);
      f->fill = sep == '_' ? ' ' : sep;
    } else if (f->style < 11) {
      f->fill = '/';
    }
  }
  f->width = date_width(f->style);
  f->blank = r.eat('B');
  return nullptr;
}

int time_width(int style) {
  switch (style) {
    case 1: return 5;
    case 2: return 4;
    case 4: return 8;
    case 5: return 6;
    default: return 0;
  }
}

// @T[0]n[B]
const char* read_time_picture(Reader& r, Fields* f) {
  f->kind = Picture::Kind::Time;
  if (r.peek() == '0' && is_digit(r.peek_next())) f->zero_pad = r.eat('0');
  // Only one digit is allowed, so "@T10" gives -1 and is refused as unknown.
  f->style = r.number(1);
  if (f->style == 7) {
    const picture_detail::LocaleTime loc = locale_short_time();
    f->style = loc.style;
    f->zero_pad = f->zero_pad || loc.zero_pad;
  } else if (time_width(f->style) == 0) {
    return "unknown time picture (1, 2, 4, 5 or 7)";
  }
  f->width = time_width(f->style);
  f->blank = r.eat('B');
  return nullptr;
}

// @Sn
const char* read_string_picture(Reader& r, Fields* f) {
  f->kind = Picture::Kind::String;
  // Up to five digits are read, then the range 1..65535 is checked, so "@S99999" is refused.
  f->width = r.number(5);
  if (f->width < 1 || f->width > 65535) return "the width of a string picture must be 1 to 65535";
  return nullptr;
}

}  // namespace

// The first letter after the optional "@" picks the reader. Each reader returns a fault text or
// nullptr.
bool Picture::parse(std::string_view text, Picture* out, const char** why) {
  std::string_view t = picture_detail::trim_blanks(text);
  if (!t.empty() && t[0] == '@') t.remove_prefix(1);
  Reader r(t);
  Fields f;
  const char* fault = nullptr;
  if (r.eat('N')) fault = read_number_picture(r, &f);
  else if (r.eat('S')) fault = read_string_picture(r, &f);
  else if (r.eat('D')) fault = read_date_picture(r, &f);
  else if (r.eat('T')) fault = read_time_picture(r, &f);
  else fault = t.empty() ? "empty picture" : "unknown picture type (N, S, D or T)";
  // A valid prefix with more text after it is refused: "@N5X" faults here.
  if (!fault && !r.at_end()) fault = "unexpected characters at the end of the picture";
  if (fault) {
    if (why) *why = fault;
    return false;
  }
  // The Picture is built in full before one assignment to *out, so *out changes only on success.
  Picture p;
  p.kind_ = f.kind;
  p.width_ = static_cast<uint16_t>(f.width);
  p.places_ = static_cast<uint8_t>(f.places);
  p.style_ = static_cast<uint8_t>(f.style);
  p.fill_ = f.fill;
  p.blank_ = f.blank;
  p.zero_pad_ = f.zero_pad;
  p.minus_ = f.minus;
  *out = p;
  return true;
}

// Only style, separator and padding are stored, so a B is dropped. "@D17" resolves through the
// current setting and stores it again unchanged.
bool set_locale_short_date(std::string_view date_picture) {
  Picture p;
  if (!Picture::parse(date_picture, &p) || p.kind() != Picture::Kind::Date) return false;
  picture_detail::g_short_date.store(
      picture_detail::pack_date(p.style(), p.fill(), p.zero_padded()), std::memory_order_relaxed);
  return true;
}

// Only the style and the zero-pad flag are stored; a B is dropped.
bool set_locale_short_time(std::string_view time_picture) {
  Picture p;
  if (!Picture::parse(time_picture, &p) || p.kind() != Picture::Kind::Time) return false;
  picture_detail::g_short_time.store(picture_detail::pack_time(p.style(), p.zero_padded()),
                                     std::memory_order_relaxed);
  return true;
}

const char* picture_status_text(PictureStatus s) {
  switch (s) {
    case PictureStatus::Ok: return "ok";
    case PictureStatus::BadPicture: return "malformed picture";
    case PictureStatus::WrongPicture: return "the picture is not of the kind asked for";
    case PictureStatus::NotANumber: return "not a number";
    case PictureStatus::TooLarge: return "number too large for the picture";
    case PictureStatus::BadDate: return "not a date";
    case PictureStatus::ImpossibleDate: return "no such day or month";
    case PictureStatus::DateOutOfRange: return "year outside 1801 to 9999";
    case PictureStatus::BadTime: return "not a time";
    case PictureStatus::FieldRejected: return "the field cannot hold the value";
  }
  // Reached only for a value outside the listed statuses.
  return "unknown picture status";
}

}  // namespace vel
