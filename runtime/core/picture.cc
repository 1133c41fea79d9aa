// Formatting and deformatting by picture: the value kinds meet the picture kinds here.
#include "runtime/core/picture.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/core/picture_internal.h"
#include "runtime/core/text.h"

namespace vel {
namespace {

using namespace picture_detail;

// A text cut or padded with blanks to the picture's width.
void write_string(const Picture& p, std::string_view s, char* out) {
  // n is at most w, so the blank fill count is never negative.
  const size_t w = static_cast<size_t>(p.width());
  const size_t n = s.size() < w ? s.size() : w;
  if (n > 0) std::memcpy(out, s.data(), n);
  fill_chars(out + n, static_cast<int>(w - n), ' ');
}

// The checks and the terminating NUL every format call shares.
template <class Write>
size_t into(const Picture& p, char* buf, size_t size, Write write) {
  // Returns 0 when nothing was written: a buffer shorter than the width, or a null buffer for a
  // non-zero width. The NUL is written only when there is room for it, so a buffer of exactly the
  // width gets the characters without one.
  const size_t w = static_cast<size_t>(p.width());
  if (size < w || (w > 0 && buf == nullptr)) return 0;
  write(buf);
  if (size > w) buf[w] = '\0';
  return w;
}

// The plain text of a number, "1234.5" or "-3": a REAL without trailing zeros.
size_t plain_real(double v, char* buf, size_t size) {
  // Example: 1234.5 gives "1234.5" and 3.0 gives "3"; text without a point keeps its zeros, so 100
  // stays "100". Values of 1e31 or more, or that fail to convert, use "%.15g", and 0 is returned
  // when that does not fit.
  bool ok = true;
  const Decimal d = std::fabs(v) < 1e31 ? Decimal::from_double(v, -1, &ok) : Decimal();
  if (!ok || std::fabs(v) >= 1e31) {
    const int n = std::snprintf(buf, size, "%.15g", v);
    return n > 0 && static_cast<size_t>(n) < size ? static_cast<size_t>(n) : 0;
  }
  size_t n = d.to_chars(buf, size);
  if (std::memchr(buf, '.', n)) {
    while (n > 0 && buf[n - 1] == '0') --n;
    if (n > 0 && buf[n - 1] == '.') --n;
  }
  return n;
}

// The text a text-kind field holds; false for the numeric kinds.
bool field_text(const FieldRef& f, std::string_view* text) {
  // The text kinds are read through the helper for their layout (plain, NUL-ended or
  // length-prefixed); any other type returns false and leaves text unchanged.
  const char* a = static_cast<const char*>(f.address);
  switch (f.type) {
    case Type::String: case Type::AString: case Type::Group: case Type::Memo: case Type::Blob:
      *text = string_field(a, f.size);
      return true;
    case Type::CString:
      *text = cstring_field(a, f.size);
      return true;
    case Type::PString:
      *text = pstring_field(a, f.size);
      return true;
    default:
      return false;
  }
}

// Integer fields saturate when stored into; a typed number outside the field's range
// is refused instead, so that 99999 never becomes 32767 in a SHORT.
bool fits_integer_field(Type t, const Decimal& v) {
  // The value is rounded to a whole number first, so the range check sees what would be stored;
  // DATE and TIME use LONG's range, and the real and decimal kinds have no limit here.
  int64_t lo = 0, hi = 0;
  switch (t) {
    case Type::Byte: hi = UINT8_MAX; break;
    case Type::Short: lo = INT16_MIN, hi = INT16_MAX; break;
    case Type::UShort: hi = UINT16_MAX; break;
    case Type::Long: case Type::Date: case Type::Time: lo = INT32_MIN, hi = INT32_MAX; break;
    case Type::ULong: hi = UINT32_MAX; break;
    default: return true;
  }
  const Decimal r = v.rounded(0);
  return Decimal::from_long(lo) <= r && r <= Decimal::from_long(hi);
}

bool is_real_kind(Type t) {
  return t == Type::Real || t == Type::SReal || t == Type::BFloat4 || t == Type::BFloat8;
}

}  // namespace

size_t format(const Picture& p, const Decimal& v, char* buf, size_t size) {
  return into(p, buf, size, [&](char* out) {
    switch (p.kind()) {
      case Picture::Kind::Number: write_number(p, v, out); break;
      case Picture::Kind::Date: write_date(p, v.to_long(), out); break;
      case Picture::Kind::Time: write_time(p, v.to_long(), out); break;
      case Picture::Kind::String: {
        char t[72];
        write_string(p, std::string_view(t, v.to_chars(t, sizeof t)), out);
        break;
      }
    }
  });
}

// With a string picture a non-finite value gives all blanks; with the other pictures a non-finite
// value, one of 1e31 or more, or one that fails to convert fills the field with '#'.
size_t format(const Picture& p, double v, char* buf, size_t size) {
  if (p.kind() == Picture::Kind::String) {
    return into(p, buf, size, [&](char* out) {
      char t[72];
      write_string(p, std::isfinite(v) ? std::string_view(t, plain_real(v, t, sizeof t)) : "", out);
    });
  }
  bool ok = std::isfinite(v) && std::fabs(v) < 1e31;
  const Decimal d = ok ? Decimal::from_double(v, -1, &ok) : Decimal();
  if (!ok) return into(p, buf, size, [&](char* out) { fill_chars(out, p.width(), '#'); });
  return format(p, d, buf, size);
}

size_t format_integer(const Picture& p, int64_t v, char* buf, size_t size) {
  return into(p, buf, size, [&](char* out) {
    switch (p.kind()) {
      case Picture::Kind::Number: write_number(p, Decimal::from_long(v), out); break;
      case Picture::Kind::Date: write_date(p, v, out); break;
      case Picture::Kind::Time: write_time(p, v, out); break;
      case Picture::Kind::String: {
        char t[24];
        const auto r = std::to_chars(t, t + sizeof t, v);
        write_string(p, std::string_view(t, static_cast<size_t>(r.ptr - t)), out);
        break;
      }
    }
  });
}

// With a non-string picture the text is read as a number, and unreadable text formats as a default
// Decimal.
size_t format(const Picture& p, std::string_view text, char* buf, size_t size) {
  if (p.kind() == Picture::Kind::String)
    return into(p, buf, size, [&](char* out) { write_string(p, text, out); });
  Decimal v;
  if (read_number(text, -1, &v) != PictureStatus::Ok) v = Decimal();
  return format(p, v, buf, size);
}

// A null address formats like empty text. Text fields always go through the text path, so a
// numeric picture first reads the text as a number. With a string picture the real kinds go
// through double so that trailing zeros are dropped.
size_t format(const Picture& p, const FieldRef& f, char* buf, size_t size) {
  std::string_view text;
  if (f.address == nullptr) return format(p, std::string_view(), buf, size);
  if (field_text(f, &text)) return format(p, text, buf, size);
  switch (p.kind()) {
    case Picture::Kind::Number: return format(p, load_decimal(f), buf, size);
    case Picture::Kind::Date:
    case Picture::Kind::Time: return format_integer(p, load_long(f), buf, size);
    case Picture::Kind::String:
      return is_real_kind(f.type) ? format(p, load_real(f), buf, size)
                                  : format(p, load_decimal(f), buf, size);
  }
  return 0;
}

// --- deformatting ------------------------------------------------------------------------

PictureStatus deformat_date(const Picture& p, std::string_view text, DayNumber* out) {
  if (p.kind() != Picture::Kind::Date) return PictureStatus::WrongPicture;
  return read_date(p, text, out);
}

PictureStatus deformat_time(const Picture& p, std::string_view text, ClockTime* out) {
  if (p.kind() != Picture::Kind::Time) return PictureStatus::WrongPicture;
  return read_time(text, out);
}

PictureStatus deformat(const Picture& p, std::string_view text, Decimal* out) {
  PictureStatus s = PictureStatus::Ok;
  Decimal v;
  switch (p.kind()) {
    case Picture::Kind::Number: {
      // One place more than the picture shows is read so that the rounding to places() happens
      // here; the rounded value is then formatted into scratch space only to check that it fits
      // the picture, and when it does not the result is TooLarge.
      s = read_number(text, p.places() + 1, &v);
      if (s != PictureStatus::Ok) return s;
      v = v.rounded(p.places());
      char shown[256];
      if (!write_number(p, v, shown)) return PictureStatus::TooLarge;
      break;
    }
    case Picture::Kind::Date: {
      DayNumber d = 0;
      // v is set even when reading fails, but out is written only on Ok.
      s = read_date(p, text, &d);
      v = Decimal::from_long(d);
      break;
    }
    case Picture::Kind::Time: {
      ClockTime t = 0;
      s = read_time(text, &t);
      v = Decimal::from_long(t);
      break;
    }
    case Picture::Kind::String: {
      const size_t w = static_cast<size_t>(p.width());
      // Only the first width characters of the text are read as a number.
      s = read_number(text.substr(0, w), -1, &v);
      break;
    }
  }
  if (s == PictureStatus::Ok) *out = v;
  return s;
}

PictureStatus deformat(const Picture& p, std::string_view text, const FieldRef& target) {
  if (target.address == nullptr) return PictureStatus::FieldRejected;
  std::string_view unused;
  // A string picture into a text field stores the text cut to the picture's width, with no number
  // reading.
  if (p.kind() == Picture::Kind::String && field_text(target, &unused)) {
    const std::string_view cut = text.substr(0, static_cast<size_t>(p.width()));
    return store_text(target, cut) ? PictureStatus::Ok : PictureStatus::FieldRejected;
  }
  Decimal v;
  const PictureStatus s = deformat(p, text, &v);
  if (s != PictureStatus::Ok) return s;
  if (!fits_integer_field(target.type, v)) return PictureStatus::FieldRejected;
  return store_decimal(target, v) ? PictureStatus::Ok : PictureStatus::FieldRejected;
}

}  // namespace vel

// --- C exports -------------------------------------------------------------------------------

namespace {

// A field description from program code, checked before anything reads through it.
bool make_field(uint32_t type, const void* address, uint32_t size, uint32_t places,
                vel::FieldRef* f) {
  using vel::Type;
  // Checked before the cast: a type over 255, places over 31 or a null address is refused, and the
  // switch admits only the listed type codes, so no other value reaches the loaders. size is not
  // checked here.
  if (address == nullptr || places > 31 || type > 255) return false;
  switch (static_cast<Type>(type)) {
    case Type::Byte: case Type::Short: case Type::UShort: case Type::Date: case Type::Time:
    case Type::Long: case Type::ULong: case Type::SReal: case Type::Real: case Type::Decimal:
    case Type::PDecimal: case Type::BFloat4: case Type::BFloat8: case Type::String:
    case Type::CString: case Type::PString: case Type::Memo: case Type::Group: case Type::Blob:
    case Type::AString:
      break;
    default:
      return false;
  }
  *f = vel::FieldRef{static_cast<Type>(type), const_cast<void*>(address), size,
                     static_cast<uint8_t>(places)};
  return true;
}

}  // namespace

extern "C" {

// Returns 0 for a bad picture or field, the same as for a buffer too small, so 0 alone does not
// say which.
size_t Vel$FORMAT(const char* picture, uint32_t type, const void* address, uint32_t size,
                  uint32_t places, char* out, size_t out_size) {
  vel::Picture p;
  vel::FieldRef f;
  if (picture == nullptr || !vel::Picture::parse(picture, &p)) return 0;
  if (!make_field(type, address, size, places, &f)) return 0;
  return vel::format(p, f, out, out_size);
}

// The PictureStatus comes back as an int; BadPicture and FieldRejected cover the checks here, and
// a null text reads as empty.
int32_t Vel$DEFORMAT(const char* picture, const char* text, uint32_t type, void* address,
                     uint32_t size, uint32_t places) {
  vel::Picture p;
  vel::FieldRef f;
  if (picture == nullptr || !vel::Picture::parse(picture, &p))
    return static_cast<int32_t>(vel::PictureStatus::BadPicture);
  if (!make_field(type, address, size, places, &f))
    return static_cast<int32_t>(vel::PictureStatus::FieldRejected);
  return static_cast<int32_t>(vel::deformat(p, text ? text : "", f));
}

}  // extern "C"
