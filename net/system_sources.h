#pragma once
// The Linux implementations of the network sources, and the process-wide CIcmpEcho built on
// them.

#include <istream>
#include <map>
#include <string>
#include <vector>

#include "net/icmp_echo.h"
#include "net/network_sources.h"

// The interfaces of getifaddrs that have an IPv4 address, in the kernel's order, without the
// loopback interface; gateways from the default routes of the main routing table.
class SystemAdapterSource : public AdapterSource {
public:
    std::optional<std::vector<AdapterInfo>> ReadAdapters() const override;
};

// /sys/class/net/*/statistics: received plus sent bytes, capped at the 32-bit maximum; the
// interfaces in index order with the loopback interface last.
class SystemTrafficSource : public TrafficSource {
public:
    std::optional<std::vector<InterfaceTraffic>> ReadTraffic() const override;
};

// gethostname and getaddrinfo; loopback addresses are passed over.
class SystemHostSource : public HostSource {
public:
    std::string HostName() const override;
    std::string ResolveFirstAddress(const std::string& hostName) const override;
};

// One echo per call on a socket of its own: a ping socket where the system allows it, else a
// raw socket. Only the answer to this very request counts.
class SocketEchoSender : public EchoSender {
public:
    EchoResult SendEcho(std::uint32_t address, std::uint32_t timeoutMs) override;
};

// The default gateways per interface in the text of /proc/net/route, lowest metric first.
std::map<std::string, std::vector<std::string>> ReadDefaultGateways(std::istream& routes);

// The process-wide network service, created on first use and destroyed at the program's end.
CIcmpEcho& GetIcmpEcho();
