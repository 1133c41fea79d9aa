/*
 * Encodes each key component of a record into bytes whose unsigned order is the key order,
 * choosing the transformation by the component's type and length, and decides whether a record is
 * null for a key. encode_key lays the components out one after another and inverts descending
 * ones.
 */
#include "drivers/dat/keycodec.h"

#include <cstring>

#include "runtime/core/text.h"

namespace vel::dat {
namespace {

// Text in place (code page 852 for an OEM table): upper case without case, then the
// collation weights.
void collate_text(uint8_t* p, size_t n, bool no_case, bool oem) {
  char* t = reinterpret_cast<char*>(p);
  const auto size = static_cast<uint32_t>(n);
  if (!oem) {
    if (no_case) Vel$isfupper(t, size);
    Vel$isfconvert(t, size);
    return;
  }
  if (no_case) {
    // Upper case is the runtime's, on code page 1250 text; 852 holds both cases of
    // every letter it has, so the round trip loses nothing.
    cp852_to_cp1250(t, n);
    Vel$isfupper(t, size);
    cp1250_to_cp852(t, n);
  }
  Vel$isfoemconvert(t, size);
}

void encode_part(const CompLayout& c, const KeyLayout& key, const uint8_t* src, uint8_t* out) {
  const size_t n = c.length;
  switch (c.type) {
    case Type::Short:
    case Type::Long:
    case Type::Date:
    case Type::Time:
      if (n == 2 || n == 4) {
        // The stored bytes are reversed so the most significant comes first, and flipping the sign
        // bit puts negatives below positives: SHORT 1 stored 01 00 becomes 80 01, SHORT -1 stored
        // FF FF becomes 7F FF.
        for (size_t i = 0; i < n; ++i) out[i] = src[n - 1 - i];
        out[0] ^= 0x80;
        return;
      }
      // Other lengths of these types fall through to the plain copy at the end.
      break;
    case Type::Real:
      if (n == 8) {
        for (size_t i = 0; i < 8; ++i) out[i] = src[7 - i];
        if (out[0] & 0x80) {
          // Inverting every byte of a negative value reverses the order of magnitudes, so a larger
          // negative sorts lower.
          for (size_t i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(~out[i]);
        } else {
          out[0] |= 0x80;
        }
        return;
      }
      break;
    case Type::Decimal:
      // DECIMAL bytes keep their order; only the sign decides between inverting all bytes and
      // setting the top bit.
      if (src[0] & 0x80) {
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(~src[i]);
      } else {
        memcpy(out, src, n);
        out[0] |= 0x80;
      }
      return;
    case Type::String:
    case Type::Group:
    case Type::CString:
    case Type::PString:
    case Type::AString:
      memcpy(out, src, n);
      collate_text(out, n, key.no_case, key.oem);
      return;
    default:
      break;
  }
  memcpy(out, src, n);
}

bool part_is_null(const CompLayout& c, const uint8_t* src) {
  const bool text = c.type == Type::String || c.type == Type::Group || c.type == Type::AString;
  if (c.type == Type::Real && c.length == 8) {
    double d;
    memcpy(&d, src, 8);
    return d == 0.0;
  }
  if (c.type == Type::Decimal) {
    // Zero in any sign: every digit nibble zero.
    for (size_t i = 0; i < c.length; ++i)
      if ((i == 0 ? (src[i] & 0x0F) : src[i]) != 0) return false;
    return true;
  }
  // Only STRING, GROUP and ASTRING are blank-filled when null; every other type, CSTRING and
  // PSTRING included, must be all zero bytes.
  const uint8_t blank = text ? ' ' : 0;
  for (size_t i = 0; i < c.length; ++i)
    if (src[i] != blank) return false;
  return true;
}

}  // namespace

void encode_key(const KeyLayout& key, const uint8_t* record, uint8_t* out) {
  for (const CompLayout& c : key.comps) {
    encode_part(c, key, record + c.offset, out);
    if (c.descending)
      for (size_t i = 0; i < c.length; ++i) out[i] = static_cast<uint8_t>(~out[i]);
    out += c.length;
  }
}

bool key_is_null(const KeyLayout& key, const uint8_t* record) {
  for (const CompLayout& c : key.comps)
    if (!part_is_null(c, record + c.offset)) return false;
  return true;
}

}  // namespace vel::dat
