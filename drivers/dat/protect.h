// Owner scrambling, the header checksum and encryption.
//
// A file declared with an owner password is scrambled with a 16-bit key derived from
// the password: every whole little-endian 16-bit word of a buffer is XORed with it (an
// odd last byte stays as it is), so scrambling and descrambling are one operation.
// What is scrambled: header bytes 4..83 (after the checksum is stored), every field
// descriptor, key descriptor and key component, the text of picture descriptors; and,
// when the file is encrypted, the record bytes of each slot and the 252 text bytes of
// each memo block. Key files are never scrambled.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "drivers/dat/format.h"

namespace vel::dat {

// 0x7F7F plus the sum (mod 65536) of the password's bytes taken as little-endian
// words; an odd last byte does not count.
uint16_t owner_key(std::string_view password);

void scramble(void* data, size_t size, uint16_t key);

// The 16-bit sum of all 85 header bytes with the checksum field taken as 0.
uint16_t header_checksum(const uint8_t bytes[kHeaderSize]);

// Header to its 85 file bytes. When `owned`, the checksum is computed and stored and
// bytes 4..83 are scrambled with `key`; otherwise the checksum field is written 0.
void seal_header(const Header& h, bool owned, uint16_t key, uint8_t out[kHeaderSize]);

// The 85 file bytes to a header: checks the signature and, for an owned file (the
// attribute bit 0x0002 in the plain attribute word), descrambles and checks the
// checksum. False (error 36) on any mismatch.
bool open_header(const uint8_t in[kHeaderSize], uint16_t key, Header* h);

}  // namespace vel::dat
