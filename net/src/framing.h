// The message framing on the wire and the receive path.
//
// A connection carries raw bytes or size-prefixed messages:
//   offset 0, 8 bytes: the marker "<-size->"
//   offset 8, 2 bytes: total length = payload + 10, little-endian
//   offset 10: the payload
// A receiver recognises framing from the marker; a raw message is whatever one
// read returned. Trailing NUL bytes are not part of a received message.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vel::net {

inline constexpr int kBufferSize = 6800;
inline constexpr int kHeaderSize = 10;
inline constexpr int kMaxFramedPayload = kBufferSize - kHeaderSize;
inline constexpr char kMarker[8] = {'<', '-', 's', 'i', 'z', 'e', '-', '>'};

// Where received bytes come from: a socket, or a test's or fuzzer's script.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads at most max (> 0) bytes into dst. Returns the count, 0 when the peer
  // closed, or minus a Winsock code on failure (-10060 on time-out).
  virtual long Read(char* dst, std::size_t max) = 0;
};

// The receive state of one connection.
struct MessageBuffer {
  char data[kBufferSize];
  int received = 0;  // length of the last message, in data[0..received)
  // Bytes read past the end of a framed message (the start of the next one),
  // or a framed message cut short by a failed read: handed out first next time.
  char carry[kBufferSize];
  int carry_len = 0;
};

// Receives one message into mb.data. Returns 0 when a message of non-zero
// length arrived, 1 when the peer closed (or the message is empty), 10022 for
// a framed length below 10, 10040 for one above 6800, or the read's Winsock
// code. *framed tells whether the message came size-prefixed.
//
// Unlike a plain "one read, then cut", nothing is lost: bytes of the next
// message stay in carry; a read that fails in the middle of a framed message
// keeps what came, so the next call resumes it; and a first read that is only
// the beginning of the marker waits for the rest before deciding.
int ReceiveMessage(MessageBuffer& mb, ByteSource& src, bool* framed);

// One raw read of at most *size bytes into out (cleared first), carried bytes
// first. *size becomes the count. 0, 1 when the peer closed, or the Winsock code.
int ReceiveRaw(MessageBuffer& mb, ByteSource& src, char* out, int* size);

// Checks a payload about to be sent: 0, 10014 for null data, 10022 for a
// negative length, 10040 over the limit (6800 raw, 6790 framed).
int CheckPayload(const char* data, int length, bool framed);

// Writes the 10-byte header of a framed payload of length bytes.
void WriteHeader(char* header, int length);

// Length of data[0..length) without its trailing NUL bytes.
int TrimmedLength(const char* data, int length);

}  // namespace vel::net
