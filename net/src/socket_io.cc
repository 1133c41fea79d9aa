/*
 * Wraps blocking socket calls so that their failures come back as Winsock codes. SocketSource
 * reads for the framing layer, returning byte counts or negated codes. SendAll pushes an optional
 * header and a payload with sendmsg until both are gone; SendMessage checks the size and adds the
 * header on framed channels. Time-outs set by SetTimeouts make these calls fail with EAGAIN, which
 * IoError reports as the time-out code.
 */
#include "net/src/socket_io.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "net/src/codes.h"
#include "net/src/errors.h"

namespace vel::net {

namespace {

// errno of a blocking read or write: a time-out shows as EAGAIN here.
int IoError(int err) {
  // An expired SO_RCVTIMEO or SO_SNDTIMEO shows as EAGAIN or EWOULDBLOCK, reported as
  // kWsaEtimedout.
  return (err == EAGAIN || err == EWOULDBLOCK) ? kWsaEtimedout : WsaFromErrno(err);
}

}  // namespace

long SocketSource::Read(char* dst, std::size_t max) {
  for (;;) {
    const ssize_t r = ::recv(fd_, dst, max, 0);
    // 0 means the peer closed the stream; errors are negated so callers can tell them from counts.
    if (r >= 0) return static_cast<long>(r);
    if (errno != EINTR) return -IoError(errno);
  }
}

int SendAll(int fd, const char* header, std::size_t header_len, const char* data,
            std::size_t data_len) {
  iovec iov[2] = {{const_cast<char*>(header), header_len}, {const_cast<char*>(data), data_len}};
  // An empty header is skipped by starting at the second iovec.
  int first = header_len > 0 ? 0 : 1;
  std::size_t left = header_len + data_len;
  while (left > 0) {
    msghdr msg{};
    msg.msg_iov = iov + first;
    msg.msg_iovlen = static_cast<std::size_t>(2 - first);
    const ssize_t sent = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return IoError(errno);
    }
    if (sent == 0) return kPeerClosed;
    left -= static_cast<std::size_t>(sent);
    // Step past what went out.
    auto done = static_cast<std::size_t>(sent);
    // Example: header 4 and data 10 with 6 sent: the header iovec is used up (first becomes 1),
    // and data's base moves on 2 bytes with 8 left.
    while (done > 0 && first < 2) {
      if (done >= iov[first].iov_len) {
        done -= iov[first].iov_len;
        iov[first].iov_len = 0;
        ++first;
      } else {
        iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + done;
        iov[first].iov_len -= done;
        done = 0;
      }
    }
  }
  return kOk;
}

int SendMessage(int fd, bool framed, const char* data, int length) {
  if (int rc = CheckPayload(data, length, framed); rc != kOk) return rc;
  if (fd < 0) return kWsaEnotconn;
  char header[kHeaderSize];
  // Unframed sends leave header unwritten and pass length 0 for it, so its bytes are never read.
  if (framed) WriteHeader(header, length);
  return SendAll(fd, header, framed ? kHeaderSize : 0, data, static_cast<std::size_t>(length));
}

int SetTimeouts(int fd, int ms) {
  if (fd < 0) return kWsaEnotsock;
  timeval tv{};
  if (ms > 0) {
    // E.g. 2500 ms gives 2 s and 500000 µs; ms <= 0 leaves tv zero, which the socket takes as no
    // time-out.
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
  }
  if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
    return WsaFromErrno(errno);
  return kOk;
}

void SetNoDelay(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int CloseSocket(int fd) {
  if (fd < 0) return kWsaEnotsock;
  // close() releases the descriptor even when it reports EINTR: never retry it.
  if (::close(fd) != 0 && errno != EINTR) return WsaFromErrno(errno);
  return kOk;
}

}  // namespace vel::net
