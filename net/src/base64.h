// Base64 with the standard alphabet (A-Z a-z 0-9 + /) and "=" padding.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vel::net {

// Text length (without NUL) of n encoded bytes: 4 * ceil(n / 3).
inline std::size_t Base64EncodedLength(std::size_t n) { return 4 * ((n + 2) / 3); }

// Encodes n bytes as one line of padded text followed by a NUL; out must hold
// Base64EncodedLength(n) + 1 bytes.
void Base64Encode(const std::uint8_t* in, std::size_t n, char* out);

// Checks text for base_decode: alphabet characters, then at most two "=";
// a CR LF pair or a lone LF may stand anywhere and is skipped. Returns 0 and
// the number of significant characters (padding included) in *significant,
// or 18 when the text is not valid.
int Base64Validate(const char* in, std::size_t n, std::size_t* significant);

// Bytes that base_decode asks room for: (6 * significant + 7) / 8.
inline std::size_t Base64DecodeBound(std::size_t significant) {
  return (6 * significant + 7) / 8;
}

// Decodes text that Base64Validate accepted; returns the bytes written (never
// more than Base64DecodeBound). Groups of four characters give three bytes,
// one fewer per "="; a short last group gives the whole bytes it holds.
std::size_t Base64Decode(const char* in, std::size_t n, std::uint8_t* out);

}  // namespace vel::net
