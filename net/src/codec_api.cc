// Exports of the Base64 and zlib helpers.
#include <cstdint>

#include "net/porthol.h"
#include "net/src/base64.h"
#include "net/src/codes.h"
#include "net/src/errors.h"
#include "net/src/zlib_codec.h"

using namespace vel::net;

namespace {
constexpr int kZStreamError = -2;
}

extern "C" {

int base_encode(char* out, int* size, const unsigned char* in, int in_length) {
  if (in_length <= 0) return kOk;
  if (size == nullptr || in == nullptr) return Record(kWsaEfault);
  const std::size_t text = Base64EncodedLength(static_cast<std::size_t>(in_length));
  if (text + 1 > static_cast<std::size_t>(INT32_MAX)) return Record(kInvalidParameter);
  if (*size < 0 || static_cast<std::size_t>(*size) < text + 1 || out == nullptr) {
    *size = static_cast<int>(text + 1);
    return Record(kOutputTooSmall);
  }
  Base64Encode(in, static_cast<std::size_t>(in_length), out);
  *size = static_cast<int>(text);
  return kOk;
}

int base_decode(unsigned char* out, int* size, const char* in, int in_length) {
  if (in_length <= 0) return kOk;
  if (size == nullptr || in == nullptr) return Record(kWsaEfault);
  std::size_t significant = 0;
  if (Base64Validate(in, static_cast<std::size_t>(in_length), &significant) != kOk)
    return Record(kNotBase64);
  const std::size_t bound = Base64DecodeBound(significant);
  if (*size < 0 || static_cast<std::size_t>(*size) < bound || (out == nullptr && bound > 0)) {
    *size = static_cast<int>(bound);
    return Record(kOutputTooSmall);
  }
  *size = static_cast<int>(Base64Decode(in, static_cast<std::size_t>(in_length), out));
  return kOk;
}

int DoCompress(const unsigned char* in, unsigned char* out, int in_length, int* capacity) {
  if (capacity == nullptr || in_length < 0 || *capacity < 0 || (in == nullptr && in_length > 0) ||
      out == nullptr)
    return Record(kZStreamError);
  std::size_t produced = 0;
  const int rc = ZlibCompress(in, static_cast<std::size_t>(in_length), out,
                              static_cast<std::size_t>(*capacity), &produced);
  if (rc == kOk) *capacity = static_cast<int>(produced);
  return Record(rc);
}

int DoDecompress(const unsigned char* in, unsigned char* out, int in_length, int* capacity,
                 int format) {
  if (capacity == nullptr || in_length < 0 || *capacity < 0 || (in == nullptr && in_length > 0) ||
      out == nullptr)
    return Record(kZStreamError);
  std::size_t produced = 0;
  const int rc = ZlibDecompress(in, static_cast<std::size_t>(in_length), out,
                                static_cast<std::size_t>(*capacity), format == 1, &produced);
  if (rc == kOk) *capacity = static_cast<int>(produced);
  return Record(rc);
}

}  // extern "C"
