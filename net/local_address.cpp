/*
 * Finds the PC's own IPv4 address by trying, in order, the busiest interface's gateway subnet, the
 * host name and then the first adapter.
 */
#include "net/address_text.h"
#include "net/icmp_echo.h"
#include "net/net_traffic.h"

namespace {

// The adapter list is read with room for this many adapters; a longer list reads as an error.
constexpr std::size_t kLocalAddressAdapterRoom = 20;

bool SameFirstThreeOctets(const std::string& a, const std::string& b) {
    const auto left = ParseAddressText(a);
    const auto right = ParseAddressText(b);
    return left && right && (*left >> 8) == (*right >> 8);
}

}  // namespace

std::string CIcmpEcho::GetBusiestInterface() {
    MFNetTraffic traffic(m_sources.traffic);
    std::uint32_t best = 0;
    std::string result;
    for (int index = 0; index < traffic.CountInterfaces(); ++index) {
        const std::uint32_t total = traffic.InterfaceTotal(index);
        // Strictly greater, so ties keep the earlier interface and an interface with zero traffic
        // is never picked.
        if (total > best) {
            best = total;
            result = traffic.InterfaceName(index);
        }
    }
    return result;
}

std::string CIcmpEcho::GetLocalAddress() {
    const std::string name = GetBusiestInterface();
    const auto adapters = m_sources.adapters.ReadAdapters();
    if (!adapters || adapters->size() > kLocalAddressAdapterRoom) return {};
    for (const AdapterInfo& adapter : *adapters) {
        // The traffic source's interface name is matched against the adapter description, which is
        // the interface name on Linux.
        if (adapter.description != name) continue;
        // Only the preferred gateway counts; without one, no address of this adapter matches.
        const std::string gateway = adapter.gateways.empty() ? "" : adapter.gateways.front();
        for (const AdapterAddress& address : adapter.addresses) {
            if (SameFirstThreeOctets(address.address, gateway)) return address.address;
        }
    }
    return {};
}

std::string CIcmpEcho::GetHostAddress() {
    const std::string hostName = m_sources.host.HostName();
    if (hostName.empty()) return {};
    return m_sources.host.ResolveFirstAddress(hostName);
}

std::string CIcmpEcho::GetFirstAdapterAddress() {
    const auto adapters = m_sources.adapters.ReadAdapters();
    if (!adapters) return {};
    for (const AdapterInfo& adapter : *adapters)
        if (!adapter.addresses.empty()) return adapter.addresses.front().address;
    return {};
}

std::string GetLocalIPv4(CIcmpEcho& echo) {
    std::string address = echo.GetLocalAddress();
    if (address.empty()) address = echo.GetHostAddress();
    if (address.empty()) address = echo.GetFirstAdapterAddress();
    return address.empty() ? "0.0.0.0" : address;
}
