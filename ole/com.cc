/*
 * Formats and parses GUIDs in the braced, hyphenated text form and defines the well-known
 * interface identifiers. Parsing walks one cursor through the fixed layout: expect checks a single
 * punctuation character and read_hex reads a fixed number of hex digits, each advancing the cursor
 * as it goes. Any mismatch fails the whole parse, so the cursor position after a failure does not
 * matter. The parsed groups are then packed into the GUID's fields.
 */
#include "ole/com.h"

#include <cstdio>

#include "ole/dispatch.h"

namespace vel::ole {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at text[*at]; false on anything else.
bool read_hex(std::string_view text, size_t* at, int digits, uint64_t* out) {
  uint64_t v = 0;
  for (int i = 0; i < digits; ++i, ++*at) {
    // The bounds check comes before indexing, so text that ends early fails instead of reading
    // past its end.
    const int h = *at < text.size() ? hex_value(text[*at]) : -1;
    if (h < 0) return false;
    v = (v << 4) | static_cast<uint64_t>(h);
  }
  *out = v;
  return true;
}

bool expect(std::string_view text, size_t* at, char c) {
  if (*at >= text.size() || text[*at] != c) return false;
  ++*at;
  return true;
}

}  // namespace

const IID IID_NULL{};
const IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ITypeInfo{0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IConnectionPointContainer{0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IConnectionPoint{0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IPropertyNotifySink{0x9BFBBC02, 0xEFF1, 0x101A, {0x84, 0xED, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

std::string guid_to_string(const GUID& g) {
  char buf[40];
  // Zero-padded upper-case fields give exactly 38 characters, which with the NUL fit the 40-byte
  // buffer.
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1, g.data2,
                g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6],
                g.data4[7]);
  return buf;
}

bool guid_from_string(std::string_view text, GUID* out) {
  // 38 characters are 32 hex digits, 4 hyphens and 2 braces; checking the size first rejects
  // trailing text that the field walk would not notice.
  if (text.size() != 38) return false;
  size_t at = 0;
  uint64_t a, b, c, d, e;
  if (!expect(text, &at, '{') || !read_hex(text, &at, 8, &a) || !expect(text, &at, '-') ||
      !read_hex(text, &at, 4, &b) || !expect(text, &at, '-') || !read_hex(text, &at, 4, &c) ||
      !expect(text, &at, '-') || !read_hex(text, &at, 4, &d) || !expect(text, &at, '-') ||
      !read_hex(text, &at, 12, &e) || !expect(text, &at, '}'))
    return false;
  GUID g;
  g.data1 = static_cast<uint32_t>(a);
  g.data2 = static_cast<uint16_t>(b);
  g.data3 = static_cast<uint16_t>(c);
  // The 4-digit group fills data4[0] and data4[1] high byte first. The 12-digit group fills
  // data4[2..7] the same way, so 112233445566 gives bytes 11, 22, 33, 44, 55, 66.
  g.data4[0] = static_cast<uint8_t>(d >> 8);
  g.data4[1] = static_cast<uint8_t>(d);
  for (int i = 0; i < 6; ++i) g.data4[2 + i] = static_cast<uint8_t>(e >> (8 * (5 - i)));
  *out = g;
  return true;
}

}  // namespace vel::ole
