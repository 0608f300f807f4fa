/*
 * Lists the PC's non-loopback IPv4 adapters from getifaddrs and attaches each one's default
 * gateways, read from the routing table and ordered by route metric.
 */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/route.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "net/address_text.h"
#include "net/system_sources.h"

namespace {

std::string SocketAddressText(const sockaddr* address) {
    // A null or non-IPv4 address gives the empty string, so an entry without a netmask gets an
    // empty mask.
    if (!address || address->sa_family != AF_INET) return {};
    return FormatAddress(ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr));
}

// A labelled address ("eth0:1") belongs to its interface ("eth0").
std::string InterfaceOf(const char* name) {
    const std::string text = name ? name : "";
    // Without a colon, find gives npos and the whole name is kept.
    return text.substr(0, text.find(':'));
}

std::string GatewayText(std::uint32_t rawValue) {
    // /proc/net/route prints the address bytes as one native-endian number.
    return FormatAddress(ntohl(rawValue));
}

struct DefaultRoute {
    std::string interface;
    std::string gateway;
    unsigned long metric;
};

}  // namespace

std::map<std::string, std::vector<std::string>> ReadDefaultGateways(std::istream& routes) {
    std::vector<DefaultRoute> defaults;
    std::string line;
    std::getline(routes, line);  // column titles
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string interface;
        std::uint32_t destination = 0, gateway = 0, flags = 0, mask = 0;
        unsigned long refCount = 0, use = 0, metric = 0;
        // The columns are interface, then destination, gateway and flags in hex, then reference
        // count, use and metric in decimal, then the mask in hex; lines that do not read this way
        // are skipped.
        fields >> interface >> std::hex >> destination >> gateway >> flags >> std::dec >>
            refCount >> use >> metric >> std::hex >> mask;
        if (!fields) continue;
        // A default route has destination and mask 0, is up, and goes via a gateway.
        if (destination == 0 && mask == 0 && (flags & RTF_UP) && (flags & RTF_GATEWAY)) {
            defaults.push_back({interface, GatewayText(gateway), metric});
        }
    }
    // The sort is stable, so routes with equal metrics keep the file's order; each interface's
    // list then starts with its lowest metric.
    std::stable_sort(
        defaults.begin(), defaults.end(),
        [](const DefaultRoute& a, const DefaultRoute& b) { return a.metric < b.metric; });
    std::map<std::string, std::vector<std::string>> gateways;
    for (const DefaultRoute& route : defaults) gateways[route.interface].push_back(route.gateway);
    return gateways;
}

std::optional<std::vector<AdapterInfo>> SystemAdapterSource::ReadAdapters() const {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::nullopt;
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, freeifaddrs);

    // Interfaces in the order the kernel first names them; only those with IPv4 stay.
    std::vector<AdapterInfo> adapters;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (entry->ifa_flags & IFF_LOOPBACK) continue;
        const std::string name = InterfaceOf(entry->ifa_name);
        auto adapter = std::find_if(adapters.begin(), adapters.end(),
                                    [&](const AdapterInfo& a) { return a.description == name; });
        // An adapter is created on its first entry of any address family, which fixes the kernel's
        // order; adapters left without an IPv4 address are erased below.
        if (adapter == adapters.end()) adapter = adapters.insert(adapters.end(), {name, {}, {}});
        const std::string address = SocketAddressText(entry->ifa_addr);
        if (!address.empty()) {
            adapter->addresses.push_back({address, SocketAddressText(entry->ifa_netmask)});
        }
    }
    std::erase_if(adapters, [](const AdapterInfo& a) { return a.addresses.empty(); });

    // The calling thread's network namespace, also when only that thread entered one.
    std::ifstream routes("/proc/thread-self/net/route");
    auto gateways = ReadDefaultGateways(routes);
    // An interface without a default route gets an empty list; a route file that cannot be read
    // leaves every list empty.
    for (AdapterInfo& adapter : adapters) adapter.gateways = gateways[adapter.description];
    return adapters;
}
