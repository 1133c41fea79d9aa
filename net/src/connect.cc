#include "net/src/connect.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "net/src/codes.h"
#include "net/src/errors.h"
#include "net/src/socket_io.h"

namespace vel::net {

namespace {

void SetBlocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return;
  ::fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

// Waits for a non-blocking connect: 0 connected, 10060 still pending, or the
// connection's own failure (10061 refused, ...).
int AwaitConnect(int fd) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kConnectWaitMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return kWsaEtimedout;
    pollfd p{fd, POLLIN | POLLOUT, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return WsaFromErrno(errno);
    if (n == 0) return kWsaEtimedout;
    // Here a failed attempt also wakes the wait: its cause is in SO_ERROR.
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return WsaFromErrno(errno);
    return WsaFromErrno(err);
  }
}

}  // namespace

int ResolveIpv4(const char* host, int port, sockaddr_in* addr) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(host, nullptr, &hints, &list);
  if (rc != 0) return WsaFromGai(rc, errno);
  if (list == nullptr) return kWsaNoData;
  std::memcpy(addr, list->ai_addr, sizeof *addr);
  ::freeaddrinfo(list);
  addr->sin_port = htons(static_cast<uint16_t>(port));
  return kOk;
}

int ConnectWithin(const sockaddr_in& addr, int timeout_ms, int* fd) {
  *fd = -1;
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return WsaFromErrno(errno);
  SetTimeouts(s, timeout_ms);
  SetBlocking(s, false);
  int rc = kOk;
  if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    rc = (errno == EINPROGRESS || errno == EAGAIN) ? AwaitConnect(s) : WsaFromErrno(errno);
  }
  SetBlocking(s, true);
  if (rc == kOk) {
    SetTimeouts(s, timeout_ms);
    SetNoDelay(s);
  }
  if (rc == kOk || rc == kWsaEtimedout) {
    *fd = s;
  } else {
    ::close(s);
  }
  return rc;
}

}  // namespace vel::net
