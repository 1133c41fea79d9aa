/*
 * Derives the owner key from a password and applies it by XOR over 16-bit words, and turns a
 * header into its 85 file bytes and back. Sealing stores the checksum before scrambling bytes
 * 4..83, and opening descrambles before checking it, so each undoes the other.
 */
#include "drivers/dat/protect.h"

#include <cstring>

#include "drivers/dat/bytes.h"

namespace vel::dat {

uint16_t owner_key(std::string_view password) {
  uint32_t sum = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(password.data());
  // The loop stops before a lone last byte, so "abc" sums only the word taken from "ab".
  for (size_t i = 0; i + 1 < password.size(); i += 2) sum += get16(p + i);
  // The cast wraps the 32-bit sum to 16 bits.
  return static_cast<uint16_t>(0x7F7F + sum);
}

void scramble(void* data, size_t size, uint16_t key) {
  auto* p = static_cast<uint8_t*>(data);
  const uint8_t lo = static_cast<uint8_t>(key), hi = static_cast<uint8_t>(key >> 8);
  // For a size of 5, bytes 0..3 change and byte 4 stays as it is.
  for (size_t i = 0; i + 1 < size; i += 2) {
    p[i] ^= lo;
    p[i + 1] ^= hi;
  }
}

uint16_t header_checksum(const uint8_t b[kHeaderSize]) {
  uint32_t sum = 0;
  // Bytes 83 and 84 hold the stored checksum and are skipped, so the sum is the same before and
  // after it is written.
  for (size_t i = 0; i < kHeaderSize; ++i)
    if (i != 83 && i != 84) sum += b[i];
  return static_cast<uint16_t>(sum);
}

void seal_header(const Header& h, bool owned, uint16_t key, uint8_t out[kHeaderSize]) {
  Header copy = h;
  copy.checksum = 0;
  copy.encode(out);
  if (!owned) return;
  put16(out + 83, header_checksum(out));
  scramble(out + 4, 80, key);
}

bool open_header(const uint8_t in[kHeaderSize], uint16_t key, Header* h) {
  uint8_t b[kHeaderSize];
  // Descrambling works on a local copy, so the caller's bytes are left as they were.
  memcpy(b, in, kHeaderSize);
  if (get16(b) != kDataSignature) return false;
  // The attribute word at bytes 2..3 lies outside the scrambled range, so it is read before
  // descrambling.
  if (get16(b + 2) & kFileOwned) {
    scramble(b + 4, 80, key);
    if (get16(b + 83) != header_checksum(b)) return false;
  }
  *h = Header::decode(b);
  // An unowned file reports checksum 0 whatever the field holds.
  if (!(h->attributes & kFileOwned)) h->checksum = 0;
  return true;
}

}  // namespace vel::dat
