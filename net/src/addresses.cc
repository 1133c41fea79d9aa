/*
 * Resolves host names to IPv4 addresses and picks the network interface whose hardware address
 * gets reported. ResolveAllIpv4 feeds WriteHostAddress, which chooses one address by position.
 * ListAdapters gathers packet-level interfaces with their sysfs alias and device link,
 * ChooseAdapter prefers a physical one without tunnel-like words, and HardwareDigits turns its
 * address bytes into decimal text. Failures come back as Winsock or Windows-style codes through
 * the helpers of errors.h.
 */
#include "net/src/addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "net/src/codes.h"
#include "net/src/errors.h"

namespace vel::net {

int ResolveAllIpv4(const std::string& host, std::vector<in_addr>* addresses) {
  addresses->clear();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;  // one entry per address, not one per socket type
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
  // The getaddrinfo code, together with errno for system errors, is mapped to a Winsock lookup
  // code.
  if (rc != 0) return WsaFromGai(rc, errno);
  for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
    const in_addr addr = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
    // Repeats are matched on the 32-bit address and the first position is kept, so index 1 means
    // the second distinct address.
    const bool seen = std::any_of(addresses->begin(), addresses->end(),
                                  [&](const in_addr& x) { return x.s_addr == addr.s_addr; });
    if (!seen) addresses->push_back(addr);
  }
  ::freeaddrinfo(list);
  // A lookup that succeeds without any IPv4 address is reported as kWsaNoData, not as success.
  return addresses->empty() ? kWsaNoData : kOk;
}

int WriteHostAddress(const std::string& host, int index, char* text) {
  // Cleared first, so a failed lookup or an out-of-range index leaves an empty text.
  text[0] = '\0';
  std::vector<in_addr> addresses;
  if (int rc = ResolveAllIpv4(host, &addresses); rc != kOk) return rc;
  // With two addresses, indexes 0 and 1 are written, while -1 or 2 leave the text empty and still
  // return kOk.
  if (index >= 0 && static_cast<std::size_t>(index) < addresses.size())
    ::inet_ntop(AF_INET, &addresses[static_cast<std::size_t>(index)], text, INET_ADDRSTRLEN);
  return kOk;
}

namespace {

std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

int ListAdapters(std::vector<Adapter>* adapters) {
  adapters->clear();
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return WinFromErrno(errno);
  for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // getifaddrs also lists each interface's IP entries; only the AF_PACKET ones carry a hardware
    // address.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_PACKET) continue;
    if ((i->ifa_flags & IFF_LOOPBACK) != 0) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
    Adapter a;
    a.name = i->ifa_name;
    const std::string sys = "/sys/class/net/" + a.name;
    // A missing ifalias file gives an empty description, because getline on a stream that failed
    // to open leaves the line empty.
    a.description = ReadFirstLine(sys + "/ifalias");
    struct stat st {};
    a.physical = ::stat((sys + "/device").c_str(), &st) == 0;
    // At most 8 bytes, the size of sll_addr; an Ethernet interface gives 6.
    a.hardware.assign(ll->sll_addr, ll->sll_addr + std::min<std::size_t>(ll->sll_halen, 8));
    adapters->push_back(a);
  }
  ::freeifaddrs(list);
  return kOk;
}

bool HasExcludedWord(const std::string& text) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Only "WAN" is matched case-sensitively, so "wan0" passes while "myVPN" and "Virtual" are
  // excluded.
  return lower.find("vpn") != std::string::npos || text.find("WAN") != std::string::npos ||
         lower.find("virtual") != std::string::npos;
}

const Adapter* ChooseAdapter(const std::vector<Adapter>& adapters) {
  for (const Adapter& a : adapters)
    if (a.physical && !HasExcludedWord(a.name) && !HasExcludedWord(a.description)) return &a;
  // When nothing qualifies, the first listed adapter is used anyway, so any non-empty list gives a
  // result.
  return adapters.empty() ? nullptr : &adapters.front();
}

std::string HardwareDigits(const Adapter& adapter) {
  std::string out;
  // Each byte takes 1 to 3 digits with no padding, e.g. bytes 0x0A, 0xFF give "10255".
  for (unsigned char b : adapter.hardware) out += std::to_string(b);
  return out;
}

}  // namespace vel::net
