// Fuzz target of the receive path: arbitrary bytes, cut into arbitrary reads,
// with the peer closing or timing out at the end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/src/codes.h"
#include "net/src/framing.h"

namespace {

using namespace vel::net;

// The first bytes give the read sizes (cycled); the rest is the stream.
class FuzzSource : public ByteSource {
 public:
  // Up to 8 leading bytes become read sizes: byte 3 gives 96 and byte 0 gives 1. With no bytes at
  // all, one size of kBufferSize is used.
  FuzzSource(const uint8_t* data, size_t size) {
    const size_t n = size < 8 ? size : 8;
    for (size_t i = 0; i < n; ++i) cuts_.push_back(data[i] == 0 ? 1 : data[i] * 32u);
    if (cuts_.empty()) cuts_.push_back(kBufferSize);
    // An odd first byte makes the end of stream a timeout; otherwise reads at the end return 0,
    // the peer closing.
    end_ = n > 0 && (data[0] & 1) ? -kWsaEtimedout : 0;
    stream_.assign(data + n, data + size);
  }
  long Read(char* dst, size_t max) override {
    // Checks the callers: a read asking for nothing or for more than the buffer aborts.
    if (max == 0 || max > kBufferSize) std::abort();
    // Once the stream is drained, every further call returns the same end value.
    if (pos_ >= stream_.size()) return end_;
    size_t n = cuts_[read_++ % cuts_.size()];
    if (n > max) n = max;
    if (n > stream_.size() - pos_) n = stream_.size() - pos_;
    std::memcpy(dst, stream_.data() + pos_, n);
    pos_ += n;
    return static_cast<long>(n);
  }
  bool done() const { return pos_ >= stream_.size(); }

 private:
  std::vector<size_t> cuts_;
  std::vector<uint8_t> stream_;
  size_t pos_ = 0, read_ = 0;
  long end_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSource src(data, size);
  auto* mb = new MessageBuffer;
  // At most 4096 calls; every fifth goes through ReceiveRaw into a 97-byte buffer. After each call
  // the buffer's counts must stay in range and the code must be one the receive path may return.
  for (int i = 0; i < 4096; ++i) {
    int rc;
    if (i % 5 == 4) {
      char out[97];
      int n = static_cast<int>(sizeof out);
      rc = ReceiveRaw(*mb, src, out, &n);
      if (n < 0 || n > static_cast<int>(sizeof out)) std::abort();
    } else {
      bool framed = false;
      rc = ReceiveMessage(*mb, src, &framed);
      if (mb->received < 0 || mb->received > kBufferSize) std::abort();
      if (framed && mb->received > kMaxFramedPayload) std::abort();
      // A successful message must hold at least one byte and must not end in NUL.
      if (rc == kOk && (mb->received == 0 || mb->data[mb->received - 1] == '\0')) std::abort();
    }
    if (mb->carry_len < 0 || mb->carry_len > kBufferSize) std::abort();
    if (rc != kOk && rc != kPeerClosed && rc != kWsaEinval && rc != kWsaEmsgsize &&
        rc != kWsaEtimedout)
      std::abort();
    // Stops once the stream is drained, nothing is carried over and a call has failed, since
    // further calls get no new data.
    if (src.done() && mb->carry_len == 0 && rc != kOk) break;
  }
  delete mb;
  return 0;
}
