#pragma once
// The PC's IPv4 neighbour table (/proc/net/arp): which MAC address answered for which address
// lately. An ONVIF device and one of our cameras with the same MAC are the same device, also
// when they were heard at different addresses.

#include <map>
#include <string>
#include <string_view>

// Address text -> MAC in NormalMac form, complete entries only.
using NeighbourTable = std::map<std::string, std::string>;

// A MAC address in lower case with ':' between six hex pairs ('-' accepted as separator);
// empty when `mac` is no such address or is all zero.
std::string NormalMac(std::string_view mac);

// The text of /proc/net/arp: a header line, then "address type flags mac mask device".
NeighbourTable ParseArpTable(std::string_view text);

// The system's table; empty when it cannot be read.
NeighbourTable ReadNeighbourTable();
