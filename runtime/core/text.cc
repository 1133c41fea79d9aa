/*
 * Converts, cases and compares text held as Windows-1250 bytes, using lookup tables for Unicode,
 * code page 852, case and collation weights. Byte-level helpers such as upper_char and next_utf8
 * feed the whole-string and in-place functions. Both comparisons pad the shorter text with blanks,
 * so trailing padding does not change the result. The string functions take 1-based positions, the
 * field helpers read and write STRING, CSTRING and PSTRING fields and cut text to fit, and the
 * extern C entry points rewrite key bytes in place for storage drivers.
 */
#include "runtime/core/text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "runtime/core/codepage_tables.h"

namespace vel {
namespace {

// Writes the 1-, 2- or 3-byte UTF-8 form. For example, U+010D (č) becomes 0xC4 0x8D:
// 0xC0|(0x10D>>6) gives 0xC4, and 0x80|(0x10D&0x3F) gives 0x8D.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at text[i]; returns the code point and advances i.
// A malformed or overlong sequence yields U+FFFD and advances by one byte.
char32_t next_utf8(std::string_view text, size_t& i) {
  const auto b0 = static_cast<uint8_t>(text[i]);
  if (b0 < 0x80) { ++i; return b0; }
  // The lead byte sets the length: 110xxxxx gives 2, 1110xxxx gives 3 and 11110xxx gives 4; a
  // stray continuation byte or 0xF8 and above gives 0.
  int len = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || i + len > text.size()) { ++i; return 0xFFFD; }
  // 0x7F >> len keeps the payload bits of the lead byte: 5 bits for length 2 (0x1F), 4 for length
  // 3 and 3 for length 4.
  char32_t cp = b0 & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<uint8_t>(text[i + k]);
    // Only the lead byte is consumed, so decoding resumes at the byte that broke the sequence.
    if ((b & 0xC0) != 0x80) { ++i; return 0xFFFD; }
    cp = (cp << 6) | (b & 0x3F);
  }
  // kMin is the smallest code point each length may encode. Below it the sequence is overlong: C0
  // 80 decodes to 0, which is below 0x80.
  static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return 0xFFFD; }
  i += len;
  return cp;
}

}  // namespace

char32_t cp1250_to_unicode(uint8_t byte) {
  // ASCII maps to itself, and the table covers only 0x80–0xFF. A zero entry marks an unassigned
  // byte.
  if (byte < 0x80) return byte;
  const char32_t cp = cp::kCp1250ToUnicode[byte - 0x80];
  return cp ? cp : 0xFFFD;
}

uint8_t unicode_to_cp1250(char32_t code_point) {
  if (code_point < 0x80) return static_cast<uint8_t>(code_point);
  // The reverse map is built once from the forward table.
  static const auto reverse = [] {
    struct Pair { char16_t u; uint8_t b; };
    std::array<Pair, 128> pairs{};
    for (int i = 0; i < 128; ++i) pairs[i] = {cp::kCp1250ToUnicode[i], static_cast<uint8_t>(0x80 + i)};
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.u < b.u; });
    return pairs;
  }();
  // Values above 0xFFFF cannot equal a 16-bit key, so they go straight to '?'.
  if (code_point > 0xFFFF) return '?';
  const auto it = std::lower_bound(reverse.begin(), reverse.end(), code_point,
                                   [](const auto& p, char32_t u) { return p.u < u; });
  // Unassigned bytes carry key 0 and sort first; the it->u != 0 test keeps them from ever
  // matching.
  return it != reverse.end() && it->u == code_point && it->u != 0 ? it->b : '?';
}

std::string cp1250_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) append_utf8(out, cp1250_to_unicode(static_cast<uint8_t>(c)));
  return out;
}

std::string utf8_to_cp1250(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char32_t cp = next_utf8(text, i);
    // A malformed sequence (U+FFFD) becomes '?' directly. A valid character outside the code page
    // becomes '?' through unicode_to_cp1250.
    out += static_cast<char>(cp == 0xFFFD ? '?' : unicode_to_cp1250(cp));
  }
  return out;
}

void cp1250_to_cp852(char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const auto b = static_cast<uint8_t>(data[i]);
    // Bytes below 0x80 are the same in both code pages and stay as they are.
    if (b >= 0x80) data[i] = static_cast<char>(cp::kCp1250To852[b - 0x80]);
  }
}

void cp852_to_cp1250(char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const auto b = static_cast<uint8_t>(data[i]);
    if (b >= 0x80) data[i] = static_cast<char>(cp::kCp852To1250[b - 0x80]);
  }
}

uint8_t upper_char(uint8_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
  return cp::kCp1250Upper[c - 0x80];
}

uint8_t lower_char(uint8_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c;
  return cp::kCp1250Lower[c - 0x80];
}

void upper_in_place(char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(upper_char(static_cast<uint8_t>(data[i])));
}

void lower_in_place(char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(lower_char(static_cast<uint8_t>(data[i])));
}

std::string upper(std::string_view text) {
  std::string s(text);
  upper_in_place(s.data(), s.size());
  return s;
}

std::string lower(std::string_view text) {
  std::string s(text);
  lower_in_place(s.data(), s.size());
  return s;
}

int compare_text(std::string_view a, std::string_view b, bool ignore_case) {
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Past the end of the shorter text a blank stands in. So "AB" equals "AB  ", and "AB" < "ABC"
    // because ' ' (0x20) < 'C'.
    uint8_t x = i < a.size() ? static_cast<uint8_t>(a[i]) : ' ';
    uint8_t y = i < b.size() ? static_cast<uint8_t>(b[i]) : ' ';
    if (ignore_case) {
      x = upper_char(x);
      y = upper_char(y);
    }
    // Raw unsigned bytes decide the order here, so accented letters (0x80 and up) sort after all
    // ASCII; compare_collated gives alphabetical order.
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

uint8_t collation_weight(uint8_t c) { return cp::kCp1250Collation[c]; }

void to_collation(char* data, size_t size) {
  for (size_t i = 0; i < size; ++i)
    data[i] = static_cast<char>(cp::kCp1250Collation[static_cast<uint8_t>(data[i])]);
}

int compare_collated(std::string_view a, std::string_view b, bool ignore_case) {
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = i < a.size() ? static_cast<uint8_t>(a[i]) : ' ';
    uint8_t y = i < b.size() ? static_cast<uint8_t>(b[i]) : ' ';
    if (ignore_case) {
      x = upper_char(x);
      y = upper_char(y);
    }
    // Equality is tested on the bytes; only the order of two differing bytes comes from their
    // weights.
    if (x != y) return cp::kCp1250Collation[x] < cp::kCp1250Collation[y] ? -1 : 1;
  }
  return 0;
}

std::string_view clip(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return text.substr(0, n);
}

std::string clipped(std::string text) {
  // clip gives a view of text, and its size is the length to keep; resizing the owned string
  // leaves no view to dangle.
  text.resize(clip(text).size());
  return text;
}

std::string left_justify(std::string_view text) {
  size_t lead = 0;
  while (lead < text.size() && text[lead] == ' ') ++lead;
  std::string s(text.substr(lead));
  // As many blanks are appended as were skipped, so "  ab" becomes "ab  ".
  s.append(lead, ' ');
  return s;
}

std::string_view sub(std::string_view text, long start, long length) {
  const long size = static_cast<long>(text.size());
  // With size 5, a start of -1 becomes 5 (the last character) and a start of -5 becomes 1.
  if (start < 0) start = size + start + 1;
  if (length <= 0 || start > size) return {};
  // A start of 0, or one still negative after the shift, gives first < 0, which is clamped and
  // shortens the result. For example, sub of a 5-character text with start 0 and length 3 yields
  // two characters.
  long first = start - 1;
  long end = first + length;
  if (first < 0) first = 0;
  if (end > size) end = size;
  if (end <= first) return {};
  return text.substr(static_cast<size_t>(first), static_cast<size_t>(end - first));
}

long instring(std::string_view needle, std::string_view haystack, long step, long start) {
  if (step <= 0) step = 1;
  if (start < 1) start = 1;
  if (needle.empty()) return 0;
  const long size = static_cast<long>(haystack.size());
  const long n = static_cast<long>(needle.size());
  // The loop stops once the needle would run past the end. For needle "ab" in "xxab" with step 2,
  // it tries positions 1 and 3 and returns 3.
  for (long pos = start; pos + n - 1 <= size; pos += step) {
    if (haystack.compare(static_cast<size_t>(pos - 1), needle.size(), needle) == 0) return pos;
  }
  return 0;
}

std::string_view string_field(const char* field, size_t size) { return {field, size}; }

std::string_view cstring_field(const char* field, size_t size) {
  const void* nul = std::memchr(field, 0, size);
  return {field, nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : size};
}

std::string_view pstring_field(const char* field, size_t size) {
  if (size == 0) return {};
  // The count is capped at size - 1, so a length byte larger than the field never reads past it.
  const size_t n = std::min<size_t>(static_cast<uint8_t>(field[0]), size - 1);
  return {field + 1, n};
}

void set_string_field(char* field, size_t size, std::string_view text) {
  const size_t n = std::min(size, text.size());
  std::memmove(field, text.data(), n);
  std::memset(field + n, ' ', size - n);
}

void set_cstring_field(char* field, size_t size, std::string_view text) {
  if (size == 0) return;
  // One byte is always kept for the NUL; the memset zeroes it and every byte after the text.
  const size_t n = std::min(size - 1, text.size());
  std::memmove(field, text.data(), n);
  std::memset(field + n, 0, size - n);
}

void set_pstring_field(char* field, size_t size, std::string_view text) {
  if (size == 0) return;
  // The count is also capped at 255 so that it fits in the single length byte.
  const size_t n = std::min({size - 1, text.size(), size_t{255}});
  std::memmove(field + 1, text.data(), n);
  field[0] = static_cast<char>(n);
  std::memset(field + 1 + n, 0, size - 1 - n);
}

}  // namespace vel

extern "C" {
void Vel$isfupper(char* data, uint32_t size) { vel::upper_in_place(data, size); }
void Vel$isfconvert(char* data, uint32_t size) { vel::to_collation(data, size); }
// Code page 852 bytes are first brought to Windows-1250 so that the same collation table applies.
void Vel$isfoemconvert(char* data, uint32_t size) {
  vel::cp852_to_cp1250(data, size);
  vel::to_collation(data, size);
}
}
