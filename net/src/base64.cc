/*
 * Encodes and decodes standard Base64. The encoder turns each 12 input bits into two output
 * characters with a 4096-entry pair table, six bytes per 64-bit load, then three-byte groups and
 * padding. Decoding is split in two: Base64Validate checks the text and counts significant
 * characters so the caller can size the output, then Base64Decode relies on that check, taking
 * four plain characters at once where possible and otherwise collecting sextets one by one while
 * skipping line breaks.
 */
#include "net/src/base64.h"

#include <array>
#include <cstring>

#include "net/src/codes.h"

namespace vel::net {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for every 12-bit value: the encoder takes 12 bits a step.
constexpr std::array<std::uint16_t, 4096> MakePairs() {
  std::array<std::uint16_t, 4096> t{};
  for (unsigned v = 0; v < 4096; ++v) {
    const auto hi = static_cast<unsigned char>(kAlphabet[v >> 6]);
    const auto lo = static_cast<unsigned char>(kAlphabet[v & 63]);
    // The first character sits in the low byte, so PutPair's memcpy writes it first on a
    // little-endian host.
    t[v] = static_cast<std::uint16_t>(hi | (lo << 8));  // little-endian: hi first
  }
  return t;
}
constexpr auto kPairs = MakePairs();

// Character classes for decoding: 0..63 the value, then the markers below.
constexpr std::uint8_t kPad = 64, kCr = 65, kLf = 66, kBad = 255;
// Markers are above 63, so a single comparison with 64 separates data from everything else, and
// kBad fails it too.
constexpr std::array<std::uint8_t, 256> MakeClasses() {
  std::array<std::uint8_t, 256> t{};
  for (auto& c : t) c = kBad;
  for (unsigned i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  t['='] = kPad;
  t['\r'] = kCr;
  t['\n'] = kLf;
  return t;
}
constexpr auto kClasses = MakeClasses();

inline std::uint8_t ClassOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }

inline void PutPair(char* out, unsigned v) { std::memcpy(out, &kPairs[v], 2); }

// Writes the whole bytes of a group holding `data` sextets in acc.
inline std::uint8_t* FlushGroup(std::uint32_t acc, int data, std::uint8_t* out) {
  // Left-aligns the data bits within 24; e.g. 3 data sextets (18 bits) shift left by 6, and 3 * 6
  // / 8 gives 2 whole bytes.
  const std::uint32_t v = acc << (6 * (4 - data));
  const int bytes = data * 6 / 8;
  if (bytes > 0) *out++ = static_cast<std::uint8_t>(v >> 16);
  if (bytes > 1) *out++ = static_cast<std::uint8_t>(v >> 8);
  if (bytes > 2) *out++ = static_cast<std::uint8_t>(v);
  return out;
}

}  // namespace

void Base64Encode(const std::uint8_t* in, std::size_t n, char* out) {
  std::size_t i = 0;
  // Six bytes a step through one 8-byte load.
  for (; i + 8 <= n; i += 6, out += 8) {
    std::uint64_t v;
    // Eight bytes are read but only six are encoded, hence the i + 8 <= n bound; the byte swap
    // puts in[i] in the top bits.
    std::memcpy(&v, in + i, 8);
    v = __builtin_bswap64(v);
    PutPair(out, static_cast<unsigned>(v >> 52) & 0xFFF);
    PutPair(out + 2, static_cast<unsigned>(v >> 40) & 0xFFF);
    PutPair(out + 4, static_cast<unsigned>(v >> 28) & 0xFFF);
    PutPair(out + 6, static_cast<unsigned>(v >> 16) & 0xFFF);
  }
  // Remaining whole triples: for n = 13 the fast loop stops at i = 6, this loop takes two triples,
  // and one byte is left over.
  for (; i + 3 <= n; i += 3, out += 4) {
    const unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    PutPair(out, v >> 12);
    PutPair(out + 2, v & 0xFFF);
  }
  if (n - i == 1) {
    // One byte fills the first character and two bits of the second; two "=" follow.
    const unsigned v = in[i] << 16;
    PutPair(out, v >> 12);
    out[2] = out[3] = '=';
    out += 4;
  } else if (n - i == 2) {
    const unsigned v = (in[i] << 16) | (in[i + 1] << 8);
    PutPair(out, v >> 12);
    // Two bytes give 16 bits over three characters; the third takes bits 11 to 6 of v.
    out[2] = kAlphabet[(v >> 6) & 63];
    out[3] = '=';
    out += 4;
  }
  *out = '\0';
}

int Base64Validate(const char* in, std::size_t n, std::size_t* significant) {
  std::size_t count = 0;
  int pads = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = ClassOf(in[i]);
    if (c < 64) {
      if (pads > 0) return kNotBase64;  // data after padding
      ++count;
    } else if (c == kPad) {
      // Padding counts as significant, so "QUI=" counts 4 and the bound asks (24 + 7) / 8 = 3
      // bytes while 2 are written.
      if (++pads > 2) return kNotBase64;
      ++count;
    } else if (c == kCr) {
      if (i + 1 >= n || in[i + 1] != '\n') return kNotBase64;  // a lone CR
      ++i;
    } else if (c != kLf) {
      return kNotBase64;
    }
  }
  *significant = count;
  return kOk;
}

std::size_t Base64Decode(const char* in, std::size_t n, std::uint8_t* out) {
  std::uint8_t* const start = out;
  std::size_t i = 0;
  std::uint32_t acc = 0;
  int chars = 0, data = 0;  // characters and data characters of the open group
  while (i < n) {
    // The fast path needs a group boundary and four characters left; OR-ing the classes stays
    // below 64 only when all four are data.
    if (chars == 0 && i + 4 <= n) {
      const std::uint8_t a = ClassOf(in[i]), b = ClassOf(in[i + 1]), c = ClassOf(in[i + 2]),
                         d = ClassOf(in[i + 3]);
      if ((a | b | c | d) < 64) {  // four plain characters: the common case
        const std::uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
        out[0] = static_cast<std::uint8_t>(v >> 16);
        out[1] = static_cast<std::uint8_t>(v >> 8);
        out[2] = static_cast<std::uint8_t>(v);
        out += 3;
        i += 4;
        continue;
      }
    }
    // Line breaks are dropped uncounted; "=" counts toward the group's four characters but adds no
    // bits.
    const std::uint8_t c = ClassOf(in[i++]);
    if (c == kCr || c == kLf) continue;
    ++chars;
    if (c < 64) {
      acc = (acc << 6) | c;
      ++data;
    }
    if (chars == 4) {
      out = FlushGroup(acc, data, out);
      acc = 0;
      chars = data = 0;
    }
  }
  // An unpadded tail such as "QUI" still gives its whole bytes: 3 sextets make 2 bytes.
  if (chars > 0) out = FlushGroup(acc, data, out);
  return static_cast<std::size_t>(out - start);
}

}  // namespace vel::net
