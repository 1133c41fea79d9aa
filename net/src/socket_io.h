// Socket calls with Winsock results: reads, whole-message sends, time-outs.
#pragma once

#include <cstddef>

#include "net/src/framing.h"

namespace vel::net {

// Reads from a connected socket; a receive time-out reports -10060.
class SocketSource : public ByteSource {
 public:
  explicit SocketSource(int fd) : fd_(fd) {}
  long Read(char* dst, std::size_t max) override;

 private:
  int fd_;
};

// Sends header (may be empty) and payload with as few calls as the socket
// allows, normally one, so that a small message never waits for an
// acknowledgement. 0, 1 when a call sent nothing, else the Winsock code
// (10060 when the send time-out ran out). Never raises SIGPIPE.
int SendAll(int fd, const char* header, std::size_t header_len, const char* data,
            std::size_t data_len);

// Sends one message on the channel socket fd, framed or raw, after checking its
// size (10040 over the limit).
int SendMessage(int fd, bool framed, const char* data, int length);

// Sets SO_SNDTIMEO and SO_RCVTIMEO (ms <= 0: no time-out). 0 or Winsock code.
int SetTimeouts(int fd, int ms);

// Turns off the small-packet delay of a connected socket (best effort).
void SetNoDelay(int fd);

// Closes fd when it is a socket (>= 0); 0 or the Winsock code.
int CloseSocket(int fd);

}  // namespace vel::net
