// Exports of the client side.
#include "net/porthol.h"
#include "net/src/channel.h"
#include "net/src/codes.h"
#include "net/src/connect.h"
#include "net/src/errors.h"
#include "net/src/socket_io.h"
#include "net/src/tables.h"

using namespace vel::net;

namespace {

// Looks the index up in the client table and records any failure as the last error; callers return
// that code unchanged.
int Find(int index, ClientEntry** entry) {
  *entry = nullptr;
  return Record(GlobalTables().Client(index, entry));
}

}  // namespace

extern "C" {

int ConnectToServer(const char* host, int port, int index, int timeout_ms) {
  ClientEntry* e;
  if (int rc = Find(index, &e); rc != kOk) return rc;
  if (host == nullptr) return Record(kWsaEfault);
  if (port < 0 || port > 65535) return Record(kWsaEinval);
  e->port = port;
  // Bad arguments and failed resolution return before ChannelClose, so an existing connection
  // survives them.
  if (int rc = ResolveIpv4(host, port, &e->server); rc != kOk) return Record(rc);
  // A new connection replaces (and closes) one the entry may still hold.
  ChannelClose(e->conn);
  // Stored on the entry before connecting, so the new connection is made with this value.
  e->conn.timeout_ms = timeout_ms;
  int fd = -1;
  const int rc = ConnectWithin(e->server, timeout_ms, &fd);
  // Attaching depends on whether a descriptor came back, not on rc, which is returned either way.
  if (fd >= 0) ChannelAttach(e->conn, fd);
  return Record(rc);
}

int SetConnectionTimeout(int index, int timeout_ms) {
  ClientEntry* e;
  if (int rc = Find(index, &e); rc != kOk) return rc;
  e->conn.timeout_ms = timeout_ms;
  // The stored value stays on the entry even when applying it to the current descriptor fails.
  return Record(SetTimeouts(e->conn.fd.load(), timeout_ms));
}

void SetChannelOption(int index, int option) {
  ClientEntry* e;
  // Any option but 1 turns framing off; an unknown index is ignored, since nothing is returned.
  if (Find(index, &e) == kOk) e->conn.framed = option == 1 ? 1 : 0;
}

int SendDataFromClient(int index, const char* data, int length) {
  ClientEntry* e;
  if (int rc = Find(index, &e); rc != kOk) return rc;
  return Record(ChannelSend(e->conn, data, length));
}

int WaitDataOnClient(int index) {
  ClientEntry* e;
  if (int rc = Find(index, &e); rc != kOk) return rc;
  bool framed = false;  // the client's own flag changes only through SetChannelOption
  return Record(ChannelReceive(e->conn, &framed));
}

int WaitDataOnClientPredefined(int index, char* buffer, int* size) {
  ClientEntry* e;
  if (int rc = Find(index, &e); rc != kOk) return rc;
  return Record(ChannelReceiveRaw(e->conn, buffer, size));
}

int GetRecvDataClient(int index, char* buffer, int* length) {
  ClientEntry* e;
  // The result is a length, so an unknown index or null pointer gives 0 and the error shows only
  // through WSAGetLastError.
  if (Find(index, &e) != kOk) return 0;
  if (buffer == nullptr || length == nullptr) {
    Record(kWsaEfault);
    return 0;
  }
  return ChannelCopyOut(e->conn, buffer, length);
}

int Disconnect(int index) {
  ClientEntry* e;
  if (int rc = Find(index, &e); rc != kOk) return rc;
  ChannelClose(e->conn);
  // Success is reported even when the entry held no socket, discarding ChannelClose's code.
  return kOk;
}

}  // extern "C"
