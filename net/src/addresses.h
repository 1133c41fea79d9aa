// Host addresses and network adapters.
#pragma once

#include <netinet/in.h>

#include <string>
#include <vector>

namespace vel::net {

// Every IPv4 address of host, in the resolver's order, without repeats.
// 0 or the Winsock lookup code (11001, 11004, ...).
int ResolveAllIpv4(const std::string& host, std::vector<in_addr>* addresses);

// Writes address number index of host as "a.b.c.d" into text (16 bytes), or
// an empty text when the host has fewer addresses. 0 or the Winsock code.
int WriteHostAddress(const std::string& host, int index, char* text);

struct Adapter {
  std::string name;
  std::string description;  // the interface's alias, when it has one
  bool physical = false;    // backed by a device (/sys/class/net/NAME/device)
  std::vector<unsigned char> hardware;  // the hardware address
};

// The network interfaces with a hardware address, loopback left out.
int ListAdapters(std::vector<Adapter>* adapters);

// True when the text names a virtual or tunnel adapter: "vpn" in any case,
// "WAN" in capitals, or "virtual" in any case.
bool HasExcludedWord(const std::string& text);

// The adapter whose address GetMACaddress reports: the first physical one
// whose name and description have no excluded word; else the first one.
// Null for an empty list.
const Adapter* ChooseAdapter(const std::vector<Adapter>& adapters);

// The bytes of the hardware address as decimal numbers without separators
// (00-1A-2B gives "02643").
std::string HardwareDigits(const Adapter& adapter);

}  // namespace vel::net
