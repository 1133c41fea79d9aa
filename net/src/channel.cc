/*
 * Sits between one Channel entry and the socket routines of socket_io.h: it loads the entry's
 * atomic descriptor, wraps it in a SocketSource for reads, and keeps the message state (carried
 * bytes and received length) in step when sockets change. Attach and close swap the descriptor
 * atomically, so whichever call takes the old socket is the one that shuts it down and closes it.
 */
#include "net/src/channel.h"

#include <sys/socket.h>

#include <cstring>

#include "net/src/codes.h"
#include "net/src/socket_io.h"

namespace vel::net {

int ChannelReceive(Channel& ch, bool* framed) {
  *framed = false;
  const int fd = ch.fd.load();
  if (fd < 0) return kWsaEnotconn;
  SocketSource src(fd);
  return ReceiveMessage(ch.message, src, framed);
}

int ChannelReceiveRaw(Channel& ch, char* buffer, int* size) {
  const int fd = ch.fd.load();
  if (fd < 0) return kWsaEnotconn;
  SocketSource src(fd);
  return ReceiveRaw(ch.message, src, buffer, size);
}

int ChannelCopyOut(Channel& ch, char* buffer, int* length) {
  if (buffer == nullptr || length == nullptr) return 0;
  // The caller gets an empty text even before any message arrived; the copied length is the last
  // received count.
  buffer[0] = '\0';
  const int n = ch.message.received;
  if (n > 0) std::memcpy(buffer, ch.message.data, static_cast<std::size_t>(n));
  *length = n;
  return n;
}

int ChannelSend(Channel& ch, const char* data, int length) {
  // Only a flag value of 1 turns framing on.
  return SendMessage(ch.fd.load(), ch.framed == 1, data, length);
}

void ChannelAttach(Channel& ch, int fd) {
  // The swap is atomic; resetting the carry and received counts keeps bytes of the old connection
  // from being read as the new peer's data.
  const int old = ch.fd.exchange(fd);
  if (old >= 0) ShutdownAndClose(old);
  ch.message.carry_len = 0;
  ch.message.received = 0;
}

int ChannelClose(Channel& ch) {
  const int fd = ch.fd.exchange(-1);
  // Carried bytes are dropped even without a socket, while received is kept so the last message
  // can still be copied out.
  ch.message.carry_len = 0;
  if (fd < 0) return kWsaEnotsock;
  return ShutdownAndClose(fd);
}

int ShutdownAndClose(int fd) {
  if (fd < 0) return kWsaEnotsock;
  ::shutdown(fd, SHUT_RDWR);  // fails harmlessly on a socket that is not connected
  return CloseSocket(fd);
}

}  // namespace vel::net
