// Exports of the listener (server) side.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "net/porthol.h"
#include "net/src/channel.h"
#include "net/src/codes.h"
#include "net/src/errors.h"
#include "net/src/socket_io.h"
#include "net/src/tables.h"

using namespace vel::net;

namespace {

// Looks the entry up; on failure records the code and leaves *entry null.
int Find(int index, ListenerEntry** entry) {
  *entry = nullptr;
  return Record(GlobalTables().Listener(index, entry));
}

int OpenListeningSocket(int port, int* out) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return WsaFromErrno(errno);
  // A restarted server may bind while old connections linger in TIME_WAIT;
  // a port with a live listener is still refused (10048).
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 5) != 0) {
    const int err = errno;
    ::close(fd);
    return WsaFromErrno(err);
  }
  *out = fd;
  return kOk;
}

}  // namespace

extern "C" {

int CreateLissener(int port, int index, int timeout_ms) {
  ListenerEntry* e;
  if (int rc = Find(index, &e); rc != kOk) return rc;
  if (port < 0 || port > 65535) return Record(kWsaEinval);
  e->port = port;
  // The time-out is given to each accepted connection rather than set on the
  // listening socket, where it would also make accept() give up.
  e->timeout_ms = timeout_ms;
  // Listening again on an entry replaces its listening socket.
  const int old = e->listen_fd.exchange(-1);
  if (old >= 0) ShutdownAndClose(old);
  int fd = -1;
  if (int rc = OpenListeningSocket(port, &fd); rc != kOk) return Record(rc);
  e->listen_fd.store(fd);
  return kOk;
}

int LissenThread(int index, int listener_index) {
  ListenerEntry* e;
  ListenerEntry* source;
  if (int rc = Find(index, &e); rc != kOk) return rc;
  if (int rc = Find(listener_index, &source); rc != kOk) return rc;
  const int lfd = source->listen_fd.load();
  if (lfd < 0) return Record(kWsaEnotsock);
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  int fd;
  do {
    fd = ::accept4(lfd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  // EINVAL: DestroyLissener shut the listening socket down while we waited.
  if (fd < 0) return Record(errno == EINVAL ? kWsaEintr : WsaFromErrno(errno));
  SetTimeouts(fd, source->timeout_ms);
  SetNoDelay(fd);
  e->peer = peer;
  ChannelAttach(e->conn, fd);
  return kOk;
}

int Lissen(int index) { return LissenThread(index, index); }

int WaitDataOnLissener(int index) {
  ListenerEntry* e;
  if (int rc = Find(index, &e); rc != kOk) return rc;
  bool framed = false;
  const int rc = ChannelReceive(e->conn, &framed);
  if (framed) e->conn.framed = 1;  // answer framed from now on
  return Record(rc);
}

int WaitDataOnLissenerPredefined(int index, char* buffer, int* size) {
  ListenerEntry* e;
  if (int rc = Find(index, &e); rc != kOk) return rc;
  return Record(ChannelReceiveRaw(e->conn, buffer, size));
}

int GetRecvDataServer(int index, char* buffer, int* length) {
  ListenerEntry* e;
  if (Find(index, &e) != kOk) return 0;
  if (buffer == nullptr || length == nullptr) {
    Record(kWsaEfault);
    return 0;
  }
  return ChannelCopyOut(e->conn, buffer, length);
}

int SendDataFromLissener(int index, const char* data, int length) {
  ListenerEntry* e;
  if (int rc = Find(index, &e); rc != kOk) return rc;
  return Record(ChannelSend(e->conn, data, length));
}

int StopLissen(int index) {
  ListenerEntry* e;
  if (int rc = Find(index, &e); rc != kOk) return rc;
  return Record(ChannelClose(e->conn));
}

int DestroyLissener(int index) {
  ListenerEntry* e;
  if (int rc = Find(index, &e); rc != kOk) return rc;
  ChannelClose(e->conn);
  // Shutting the listening socket down wakes threads blocked in LissenThread.
  const int lfd = e->listen_fd.exchange(-1);
  if (lfd >= 0) ShutdownAndClose(lfd);
  return kOk;
}

int GetPeerAddress(int index, char* text) {
  ListenerEntry* e;
  if (int rc = Find(index, &e); rc != kOk) return rc;
  if (text == nullptr) return Record(kWsaEfault);
  const int fd = e->conn.fd.load();
  if (fd < 0) return Record(kWsaEnotconn);
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0)
    return Record(WsaFromErrno(errno));
  ::inet_ntop(AF_INET, &peer.sin_addr, text, INET_ADDRSTRLEN);
  return kOk;
}

}  // extern "C"
