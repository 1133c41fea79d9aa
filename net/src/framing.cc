#include "net/src/framing.h"

#include <algorithm>
#include <cstring>

#include "net/src/codes.h"

namespace vel::net {

namespace {

bool IsMarkerPrefix(const char* buf, int fill) {
  const int n = std::min(fill, static_cast<int>(sizeof kMarker));
  return std::memcmp(buf, kMarker, static_cast<std::size_t>(n)) == 0;
}

int FrameLength(const char* buf) {
  return static_cast<unsigned char>(buf[8]) | (static_cast<unsigned char>(buf[9]) << 8);
}

// Keeps buf[from..fill) for the next receive.
void Carry(MessageBuffer& mb, const char* buf, int from, int fill) {
  mb.carry_len = fill - from;
  if (mb.carry_len > 0)
    std::memmove(mb.carry, buf + from, static_cast<std::size_t>(mb.carry_len));
}

// Reads the rest of a framed message of total bytes. 0, or a status to return.
int CompleteFrame(MessageBuffer& mb, ByteSource& src, int total, int* fill) {
  while (*fill < total) {
    const long r = src.Read(mb.data + *fill, static_cast<std::size_t>(kBufferSize - *fill));
    if (r == 0) return kPeerClosed;  // the peer went away in the middle of a message
    if (r < 0) {
      Carry(mb, mb.data, 0, *fill);  // resume this message on the next call
      return static_cast<int>(-r);
    }
    *fill += static_cast<int>(r);
  }
  return kOk;
}

}  // namespace

int TrimmedLength(const char* data, int length) {
  while (length > 0 && data[length - 1] == '\0') --length;
  return length;
}

int ReceiveMessage(MessageBuffer& mb, ByteSource& src, bool* framed) {
  *framed = false;
  mb.received = 0;
  char* buf = mb.data;
  int fill = 0;
  if (mb.carry_len > 0) {
    fill = mb.carry_len;
    std::memcpy(buf, mb.carry, static_cast<std::size_t>(fill));
    mb.carry_len = 0;
  } else {
    const long r = src.Read(buf, kBufferSize);
    if (r < 0) return static_cast<int>(-r);
    if (r == 0) return kPeerClosed;
    fill = static_cast<int>(r);
  }
  // A beginning of the marker alone cannot tell framed from raw: wait for the
  // header. When the peer stops there, what came is a raw message.
  while (fill < kHeaderSize && IsMarkerPrefix(buf, fill)) {
    const long r = src.Read(buf + fill, static_cast<std::size_t>(kBufferSize - fill));
    if (r <= 0) break;
    fill += static_cast<int>(r);
  }
  if (fill >= kHeaderSize && IsMarkerPrefix(buf, fill)) {
    const int total = FrameLength(buf);
    if (total < kHeaderSize || total > kBufferSize) {
      mb.carry_len = 0;  // the stream is out of step: nothing after this can be trusted
      return total < kHeaderSize ? kWsaEinval : kWsaEmsgsize;
    }
    *framed = true;
    if (int rc = CompleteFrame(mb, src, total, &fill); rc != kOk) return rc;
    Carry(mb, buf, total, fill);
    std::memmove(buf, buf + kHeaderSize, static_cast<std::size_t>(total - kHeaderSize));
    fill = total - kHeaderSize;
  }
  mb.received = TrimmedLength(buf, fill);
  return mb.received > 0 ? kOk : kPeerClosed;
}

int ReceiveRaw(MessageBuffer& mb, ByteSource& src, char* out, int* size) {
  if (out == nullptr || size == nullptr) return kWsaEfault;
  if (*size <= 0) return kWsaEinval;
  std::memset(out, 0, static_cast<std::size_t>(*size));
  if (mb.carry_len > 0) {
    const int n = std::min(*size, mb.carry_len);
    std::memcpy(out, mb.carry, static_cast<std::size_t>(n));
    Carry(mb, mb.carry, n, mb.carry_len);
    *size = n;
    return kOk;
  }
  const long r = src.Read(out, static_cast<std::size_t>(*size));
  if (r < 0) return static_cast<int>(-r);
  *size = static_cast<int>(r);
  return r == 0 ? kPeerClosed : kOk;
}

int CheckPayload(const char* data, int length, bool framed) {
  if (length < 0) return kWsaEinval;
  if (length > (framed ? kMaxFramedPayload : kBufferSize)) return kWsaEmsgsize;
  if (data == nullptr && length > 0) return kWsaEfault;
  return kOk;
}

void WriteHeader(char* header, int length) {
  const int total = length + kHeaderSize;
  std::memcpy(header, kMarker, sizeof kMarker);
  header[8] = static_cast<char>(total & 0xFF);
  header[9] = static_cast<char>((total >> 8) & 0xFF);
}

}  // namespace vel::net
