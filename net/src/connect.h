// Resolving a host and connecting with a bounded wait (ConnectToServer).
#pragma once

#include <netinet/in.h>

namespace vel::net {

// How long a connection attempt may take before it counts as timed out.
inline constexpr int kConnectWaitMs = 2500;

// First IPv4 address of host with the port set. 0 or the Winsock lookup code
// (11001 host not found, 11004 no data, ...).
int ResolveIpv4(const char* host, int port, sockaddr_in* addr);

// Creates a socket with the given time-outs and connects it to addr, waiting
// at most kConnectWaitMs. On 0 *fd is the connected socket (blocking). On
// 10060 *fd is the socket still trying (blocking), left to the caller; on any
// other failure the socket is closed and *fd is -1.
int ConnectWithin(const sockaddr_in& addr, int timeout_ms, int* fd);

}  // namespace vel::net
