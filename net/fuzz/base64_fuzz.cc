// Fuzz target of Base64 decoding (base_decode's checks and decoder) and of
// the encode/decode round trip.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/src/base64.h"
#include "net/src/codes.h"

using namespace vel::net;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  size_t significant = 0;
  // Only input that validates is decoded. A result longer than the bound it reported stops the
  // run.
  if (Base64Validate(text, size, &significant) == kOk) {
    const size_t bound = Base64DecodeBound(significant);
    std::vector<uint8_t> out(bound);  // exactly the room asked for
    const size_t n = Base64Decode(text, size, out.data());
    if (n > bound) std::abort();
  }
  // One byte more than the encoded length, for the terminating NUL that is then checked.
  std::vector<char> encoded(Base64EncodedLength(size) + 1);
  Base64Encode(data, size, encoded.data());
  const size_t len = Base64EncodedLength(size);
  if (encoded[len] != '\0' || std::strlen(encoded.data()) != len) std::abort();
  // Encoded output must validate with every character significant and decode back to exactly the
  // input; memcmp is skipped for size 0.
  if (Base64Validate(encoded.data(), len, &significant) != kOk || significant != len) std::abort();
  std::vector<uint8_t> back(Base64DecodeBound(significant) + 1);
  const size_t n = Base64Decode(encoded.data(), len, back.data());
  if (n != size || (size > 0 && std::memcmp(back.data(), data, size) != 0)) std::abort();
  return 0;
}
