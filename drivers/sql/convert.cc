/*
 * Converts between record fields and the ODBC buffers bound to them, and renders fields as SQL
 * literal text. read_value unpacks one fetched buffer into its field and sets the null indicator.
 * write_value packs a field into a parameter buffer and returns its length or SQL_NULL_DATA.
 * literal_value writes the same value as statement text. sends_null is shared by both write paths,
 * so they agree on which fields go out as NULL. Numbers travel as raw bytes, dates and times as
 * ODBC structs, decimals as text, and strings by the binding's C type.
 */
#include "drivers/sql/convert.h"

#include <sqlext.h>

#include <charconv>
#include <cstdio>
#include <cstring>

#include "runtime/core/date.h"
#include "runtime/core/decimal.h"
#include "runtime/core/text.h"
#include "runtime/core/value.h"

namespace vel::sql {
namespace {

// const is cast away so the read path can pass the view to clear_field; the write paths only read
// through it.
FieldRef field_of(const Column& c, const char* record) {
  return FieldRef{c.type, const_cast<char*>(record + c.offset), c.size, c.places};
}

// memcpy loads and stores four bytes with no alignment need on record or buffer offsets.
int32_t load_i32(const char* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void store_i32(char* p, int32_t v) { std::memcpy(p, &v, 4); }

// The text of a string field as it is sent: CSTRING up to its NUL, PSTRING its counted
// characters, STRING clipped when CLIPSTRINGS is on.
std::string_view field_text(const Column& c, const char* record, bool clip_strings) {
  const char* p = record + c.offset;
  switch (c.type) {
    case Type::CString: return cstring_field(p, c.size);
    case Type::PString: return pstring_field(p, c.size);
    default: {
      std::string_view t(p, c.size);
      return clip_strings ? clip(t) : t;
    }
  }
}

void store_text(const Column& c, char* record, std::string_view text) {
  char* p = record + c.offset;
  switch (c.type) {
    case Type::CString: set_cstring_field(p, c.size, text); break;
    case Type::PString: set_pstring_field(p, c.size, text); break;
    default: set_string_field(p, c.size, text); break;
  }
}

// The date ZERODATE sends for a cleared DATE (value 1 is 0001-01-01).
DATE_STRUCT zero_date_struct(const ZeroDate& z) {
  DATE_STRUCT d{};
  if (z.form != ZeroDate::Date) return d;
  if (z.yyyymmdd == 1) return DATE_STRUCT{1, 1, 1};
  d.year = static_cast<SQLSMALLINT>(z.yyyymmdd / 10000);
  d.month = static_cast<SQLUSMALLINT>(z.yyyymmdd / 100 % 100);
  d.day = static_cast<SQLUSMALLINT>(z.yyyymmdd % 100);
  return d;
}

// Out-of-range years and impossible days such as February 30 give 0, the cleared value, rather
// than reaching make_date.
DayNumber day_of(int year, int month, int day) {
  if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 ||
      day > days_in_month(year, month))
    return 0;
  return make_date(month, day, year);
}

void read_date(const Column& c, const char* data, char* record, const WriteOptions& o) {
  DATE_STRUCT d;
  std::memcpy(&d, data, sizeof d);
  bool is_zero = false;
  // A fetched date equal to the ZERODATE date is stored as 0, so it reads back as a cleared field.
  if (o.zero_date.form == ZeroDate::Date) {
    const DATE_STRUCT z = zero_date_struct(o.zero_date);
    is_zero = d.year == z.year && d.month == z.month && d.day == z.day;
  }
  store_i32(record + c.offset, is_zero ? 0 : day_of(d.year, d.month, d.day));
}

void read_time(const Column& c, const char* data, char* record) {
  // fraction is in nanoseconds, so dividing by 10,000,000 gives hundredths: 250,000,000 becomes
  // 25. TIME_STRUCT carries no fraction.
  if (c.bind.c_type == SQL_C_TIMESTAMP) {
    TIMESTAMP_STRUCT ts;
    std::memcpy(&ts, data, sizeof ts);
    store_i32(record + c.offset,
              make_time(ts.hour, ts.minute, ts.second, static_cast<int>(ts.fraction / 10000000u)));
    return;
  }
  TIME_STRUCT t;
  std::memcpy(&t, data, sizeof t);
  store_i32(record + c.offset, make_time(t.hour, t.minute, t.second));
}

// The driver returns the decimal as text. Reading stops at the first of length, the buffer minus
// its NUL, or a NUL. If parsing or packing fails, the field is left at zero and Overflow is
// reported.
ReadStatus read_decimal(const Column& c, const char* data, SQLLEN length, char* record) {
  const size_t n = std::min<size_t>(static_cast<size_t>(length), c.bind.width - 1);
  Decimal v;
  char* field = record + c.offset;
  if (!Decimal::parse_scientific(std::string_view(data, std::strlen(data) < n ? std::strlen(data) : n), &v) ||
      !v.to_packed(field, c.size, c.places)) {
    Decimal().to_packed(field, c.size, c.places);
    return ReadStatus::Overflow;
  }
  return ReadStatus::Ok;
}

// UTF-8 to Windows-1250 into `out` (at most `room` bytes); malformed sequences and
// characters without a Windows-1250 form become "?". Returns the bytes written.
constexpr size_t kMaxDecoded = 8192;
// A lead byte 0xC0-0xDF takes one continuation byte, 0xE0-0xEF two, and 0xF0 up three; a stray
// 0x80-0xBF byte is broken. For example C3 A9 gives cp (0x03<<6)|0x29 = 0xE9, one output byte.
// Output stops at `room` even if input remains.
size_t decode_utf8(std::string_view in, char* out, size_t room) {
  size_t n = 0, i = 0;
  while (i < in.size() && n < room) {
    const auto b = static_cast<uint8_t>(in[i]);
    if (b < 0x80) {
      out[n++] = static_cast<char>(b);
      ++i;
      continue;
    }
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 3 ? (b & 0x07) : extra == 2 ? (b & 0x0F) : (b & 0x1F);
    size_t used = 1;  // a broken sequence is one "?" with what of it was there
    bool good = extra > 0;
    for (int k = 1; good && k <= extra; ++k) {
      // A short or bad sequence ends early; `used` covers only the lead and the good bytes, so the
      // offending byte starts the next character.
      if (i + k >= in.size() || (static_cast<uint8_t>(in[i + k]) & 0xC0) != 0x80) {
        good = false;
        break;
      }
      cp = (cp << 6) | (static_cast<uint8_t>(in[i + k]) & 0x3F);
      ++used;
    }
    out[n++] = good ? static_cast<char>(unicode_to_cp1250(cp)) : '?';
    i += used;
  }
  return n;
}

// indicator arrives here as `length`, the byte count the driver returned. Binary and GUID copy the
// shortest of length, width and field size, padding with NULs or blanks. Wide text is narrowed per
// character; other text is stored raw or decoded from UTF-8.
void read_text(const Column& c, const char* data, SQLLEN length, char* record) {
  const ColumnBinding& b = c.bind;
  char* field = record + c.offset;
  if (b.c_type == SQL_C_BINARY || b.c_type == SQL_C_GUID) {
    const size_t n = std::min<size_t>(static_cast<size_t>(length), std::min(b.width, c.size));
    std::memcpy(field, data, n);
    std::memset(field + n, b.c_type == SQL_C_GUID ? ' ' : 0, c.size - n);
    return;
  }
  if (b.c_type == SQL_C_WCHAR) {
    // width includes a two-byte terminator: width 42 and length 100 give 40/2 = 20 characters.
    const size_t units = std::min<size_t>(static_cast<size_t>(length), b.width - 2) / 2;
    std::string text;
    text.reserve(units);
    for (size_t i = 0; i < units; ++i) {
      uint16_t u;
      std::memcpy(&u, data + 2 * i, 2);
      text += static_cast<char>(unicode_to_cp1250(u));
    }
    store_text(c, record, text);
    return;
  }
  // A value longer than the buffer arrives cut (01004, a warning): keep what came.
  const size_t n = std::min<size_t>(static_cast<size_t>(length), b.width - 1);
  if (!b.utf8) {
    store_text(c, record, std::string_view(data, n));
    return;
  }
  // Decoded in place: a row of a walk allocates nothing.
  char text[kMaxDecoded];
  // Bounded by the field size and the 8192-byte stack buffer, whichever is smaller.
  const size_t m = decode_utf8(std::string_view(data, n), text, std::min<size_t>(c.size, sizeof text));
  store_text(c, record, std::string_view(text, m));
}

// Binary copies at most width bytes. Wide text writes two bytes per character plus a two-byte NUL
// and returns the count without it. Narrow text, converted to UTF-8 when the binding asks, is cut
// to width minus one and NUL-terminated.
SQLLEN write_text(const Column& c, const char* record, char* data, const WriteOptions& o) {
  const ColumnBinding& b = c.bind;
  if (b.c_type == SQL_C_BINARY || b.c_type == SQL_C_GUID) {
    const size_t n = std::min(b.width, c.size);
    std::memcpy(data, record + c.offset, n);
    return static_cast<SQLLEN>(n);
  }
  const std::string_view text = field_text(c, record, o.clip);
  if (b.c_type == SQL_C_WCHAR) {
    // width/2 - 1 keeps room for the terminator: width 42 allows 20 characters.
    const size_t units = std::min<size_t>(text.size(), b.width / 2 - 1);
    for (size_t i = 0; i < units; ++i) {
      const uint16_t u = static_cast<uint16_t>(cp1250_to_unicode(static_cast<uint8_t>(text[i])));
      std::memcpy(data + 2 * i, &u, 2);
    }
    std::memset(data + 2 * units, 0, 2);
    return static_cast<SQLLEN>(2 * units);
  }
  size_t n = text.size();
  if (b.utf8) {
    // The cut to width minus one is made after conversion, since the UTF-8 form can be longer than
    // the field.
    const std::string u = cp1250_to_utf8(text);
    n = std::min<size_t>(u.size(), b.width - 1);
    std::memcpy(data, u.data(), n);
  } else {
    n = std::min<size_t>(n, b.width - 1);
    std::memcpy(data, text.data(), n);
  }
  data[n] = '\0';
  return b.nts ? SQL_NTS : static_cast<SQLLEN>(n);
}

// SQL Server gets a 0x number, others X'..'; each byte is two upper-case digits, so bytes 1F A0
// give 0x1FA0 or X'1FA0'.
std::string hex_literal(const char* p, size_t n, bool mssql) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = mssql ? "0x" : "X'";
  for (size_t i = 0; i < n; ++i) {
    out += kHex[static_cast<uint8_t>(p[i]) >> 4];
    out += kHex[static_cast<uint8_t>(p[i]) & 15];
  }
  if (!mssql) out += "'";
  return out;
}

std::string number_text(const Column& c, const char* record) {
  const FieldRef f = field_of(c, record);
  // to_chars without a format writes the shortest text that reads back as the same double; other
  // numbers use load_text.
  if (c.type == Type::SReal || ((c.type == Type::Real || c.type == Type::BFloat4 || c.type == Type::BFloat8))) {
    char buf[40];
    const double v = load_real(f);
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
  }
  return load_text(f);
}

}  // namespace

// Any indicator except SQL_NULL_DATA is the byte length used by decimals and text. A NULL clears
// the field and sets -1, the value sends_null checks for.
ReadStatus read_value(const Column& c, const char* data, SQLLEN indicator, char* record,
                      int32_t* null_indicator, const WriteOptions& o) {
  if (indicator == SQL_NULL_DATA) {
    clear_field(field_of(c, record));
    *null_indicator = -1;
    return ReadStatus::Ok;
  }
  *null_indicator = 0;
  char* field = record + c.offset;
  switch (c.type) {
    case Type::Byte: case Type::Short: case Type::UShort: case Type::Long: case Type::ULong:
    case Type::SReal: case Type::Real: case Type::BFloat4: case Type::BFloat8:
      // A two-byte field bound as SQL_C_LONG arrives as four bytes and keeps the low sixteen bits;
      // other numbers are copied as c.size raw bytes.
      if (c.bind.c_type == SQL_C_LONG && c.size == 2) {  // USHORT on ODBC 1.0
        const uint16_t v = static_cast<uint16_t>(load_i32(data));
        std::memcpy(field, &v, 2);
      } else {
        std::memcpy(field, data, c.size);
      }
      return ReadStatus::Ok;
    case Type::Date: read_date(c, data, record, o); return ReadStatus::Ok;
    case Type::Time: read_time(c, data, record); return ReadStatus::Ok;
    case Type::Decimal: case Type::PDecimal: return read_decimal(c, data, indicator, record);
    default: read_text(c, data, indicator, record); return ReadStatus::Ok;
  }
}

// A field read as NULL goes out as NULL while it stays cleared. A cleared date or time not flagged
// kColZeroNotNull is NULL only if ZERODATE's form is Null and zero_is_null is set; otherwise it is
// sent as a value.
bool sends_null(const Column& c, const char* record, int32_t null_indicator,
                const WriteOptions& o) {
  const bool empty = is_cleared(field_of(c, record));
  if (null_indicator == -1 && empty) return true;
  if ((c.type == Type::Date || c.type == Type::Time) && empty && !(c.flags & kColZeroNotNull))
    return o.zero_date.form == ZeroDate::Null && o.zero_is_null;
  return false;
}

// Returns the bytes placed in data, SQL_NULL_DATA, or SQL_NTS for nts text bindings.
SQLLEN write_value(const Column& c, const char* record, int32_t null_indicator, char* data,
                   const WriteOptions& o) {
  if (sends_null(c, record, null_indicator, o)) return SQL_NULL_DATA;
  const char* field = record + c.offset;
  switch (c.type) {
    case Type::Byte: case Type::Short: case Type::Long: case Type::ULong: case Type::SReal:
    case Type::Real: case Type::BFloat4: case Type::BFloat8:
      std::memcpy(data, field, c.size);
      return static_cast<SQLLEN>(c.size);
    case Type::UShort:
      // Widened to four bytes for SQL_C_LONG, the reverse of read_value.
      if (c.bind.c_type == SQL_C_LONG) {
        uint16_t v;
        std::memcpy(&v, field, 2);
        store_i32(data, v);
        return 4;
      }
      std::memcpy(data, field, 2);
      return 2;
    case Type::Date: {
      const int32_t day = load_i32(field);
      DATE_STRUCT d{};
      // Day 0 goes out as the ZERODATE date, which is an all-zero struct unless ZERODATE has the
      // Date form.
      if (day == 0) {
        d = zero_date_struct(o.zero_date);
      } else {
        const CivilDate cd = civil_from_day(day);
        d = DATE_STRUCT{static_cast<SQLSMALLINT>(cd.year), static_cast<SQLUSMALLINT>(cd.month),
                        static_cast<SQLUSMALLINT>(cd.day)};
      }
      std::memcpy(data, &d, sizeof d);
      return sizeof d;
    }
    case Type::Time: {
      const ClockParts p = clock_parts(load_i32(field));
      // A timestamp binding needs a date part: the ZERODATE date if it has a year, else
      // 1900-01-01. Hundredths become nanoseconds, so 25 turns into 250,000,000.
      if (c.bind.c_type == SQL_C_TIMESTAMP) {
        const DATE_STRUCT z = zero_date_struct(o.zero_date);
        TIMESTAMP_STRUCT ts{z.year ? z.year : static_cast<SQLSMALLINT>(1900),
                            z.year ? z.month : static_cast<SQLUSMALLINT>(1),
                            z.year ? z.day : static_cast<SQLUSMALLINT>(1),
                            static_cast<SQLUSMALLINT>(p.hour), static_cast<SQLUSMALLINT>(p.minute),
                            static_cast<SQLUSMALLINT>(p.second),
                            static_cast<SQLUINTEGER>(p.hundredths) * 10000000u};
        std::memcpy(data, &ts, sizeof ts);
        return sizeof ts;
      }
      TIME_STRUCT t{static_cast<SQLUSMALLINT>(p.hour), static_cast<SQLUSMALLINT>(p.minute),
                    static_cast<SQLUSMALLINT>(p.second)};
      std::memcpy(data, &t, sizeof t);
      return sizeof t;
    }
    case Type::Decimal: case Type::PDecimal: {
      const Decimal v = Decimal::from_packed(field, c.size, c.places);
      // The decimal is written as text into the bound buffer with the column's places.
      const size_t n = v.to_chars(data, c.bind.width, c.places);
      return static_cast<SQLLEN>(n);
    }
    default:
      return write_text(c, record, data, o);
  }
}

// Each single quote is doubled: it's becomes 'it''s'.
std::string quote_literal(std::string_view text) {
  std::string out = "'";
  for (char ch : text) {
    if (ch == '\'') out += '\'';
    out += ch;
  }
  out += "'";
  return out;
}

// A cleared date or time (0) becomes NULL here even when sends_null says otherwise, while
// write_value sends it as the zero date. Dates and times use the ODBC escapes {d '...'} and {t
// '...'}.
std::string literal_value(const Column& c, const char* record, int32_t null_indicator,
                          const WriteOptions& o) {
  if (sends_null(c, record, null_indicator, o)) return "NULL";
  const char* field = record + c.offset;
  char buf[64];
  switch (c.type) {
    case Type::Date: {
      const int32_t day = load_i32(field);
      if (day == 0) return "NULL";
      const CivilDate d = civil_from_day(day);
      std::snprintf(buf, sizeof buf, "{d '%ld-%.2ld-%.2ld'}", static_cast<long>(d.year),
                    static_cast<long>(d.month), static_cast<long>(d.day));
      return buf;
    }
    case Type::Time: {
      const int32_t t = load_i32(field);
      if (t == 0) return "NULL";
      const ClockParts p = clock_parts(t);
      std::snprintf(buf, sizeof buf, "{t '%02d:%02d:%02d'}", p.hour, p.minute, p.second);
      return buf;
    }
    case Type::Decimal: case Type::PDecimal:
      return Decimal::from_packed(field, c.size, c.places).to_string(c.places);
    case Type::String: case Type::AString: case Type::CString: case Type::PString:
      // Binary and GUID bindings become hex literals, so raw bytes survive inside the statement
      // text.
      if (c.bind.c_type == SQL_C_BINARY || c.bind.c_type == SQL_C_GUID)
        return hex_literal(field, std::min(c.size, c.bind.width), o.mssql);
      return quote_literal(field_text(c, record, o.clip));
    default:
      return number_text(c, record);
  }
}

// Codes not listed give UNKNOWN.
const char* c_type_name(SQLSMALLINT t) {
  switch (t) {
    case SQL_C_CHAR: return "CHAR";
    case SQL_C_LONG: return "LONG";
    case SQL_C_SHORT: return "SHORT";
    case SQL_C_FLOAT: return "FLOAT";
    case SQL_C_DOUBLE: return "DOUBLE";
    case SQL_C_DATE: return "DATE";
    case SQL_C_TIME: return "TIME";
    case SQL_C_TIMESTAMP: return "TIMESTAMP";
    case SQL_C_SLONG: return "SLONG";
    case SQL_C_SSHORT: return "SSHORT";
    case SQL_C_ULONG: return "ULONG";
    case SQL_C_USHORT: return "USHORT";
    case SQL_C_UTINYINT: return "UTINYINT";
    case SQL_C_TINYINT: return "UTINYINT";
    case SQL_C_WCHAR: return "UTF-32";
    case SQL_C_GUID: return "GUID";
    case SQL_C_BINARY: return "BINARY";
    default: return "UNKNOWN";
  }
}

// The ODBC 2 and ODBC 3 codes for date, time and timestamp map to the same name.
const char* sql_type_name(SQLSMALLINT t) {
  switch (t) {
    case SQL_CHAR: return "CHAR";
    case SQL_NUMERIC: return "NUMERIC";
    case SQL_DECIMAL: return "DECIMAL";
    case SQL_INTEGER: return "INTEGER";
    case SQL_SMALLINT: return "SMALLINT";
    case SQL_FLOAT: return "FLOAT";
    case SQL_REAL: return "REAL";
    case SQL_DOUBLE: return "DOUBLE";
    case SQL_DATE: case SQL_TYPE_DATE: return "DATE";
    case SQL_TIME: case SQL_TYPE_TIME: return "TIME";
    case SQL_TIMESTAMP: case SQL_TYPE_TIMESTAMP: return "TIMESTAMP";
    case SQL_VARCHAR: return "VARCHAR";
    case SQL_GUID: return "GUID";
    case SQL_WLONGVARCHAR: return "NLONGVARCHAR";
    case SQL_WVARCHAR: return "NVARCHAR";
    case SQL_WCHAR: return "NCHAR";
    case SQL_BIT: return "BIT";
    case SQL_TINYINT: return "TINYINT";
    case SQL_BIGINT: return "BIGINT";
    case SQL_LONGVARCHAR: return "LONGVARCHAR";
    case SQL_BINARY: return "BINARY";
    case SQL_VARBINARY: return "VARBINARY";
    case SQL_LONGVARBINARY: return "LONGVARBINARY";
    default: return "UNKNOWN";
  }
}

}  // namespace vel::sql
