/*
 * Collects the IPv4 addresses and masks of one named interface from getifaddrs, in the list's
 * order, as text into an InterfaceAddresses block, keeping at most VESKOR_MAX_ADDRESSES of them.
 */
#include "tools/cli/interface_block.h"

#include <arpa/inet.h>
#include <ifaddrs.h>

#include <cstring>
#include <memory>

namespace {

// A null or non-IPv4 address leaves the field unchanged. Sixteen bytes hold the longest dotted
// quad plus its terminator.
void CopyAddress(char (&field)[16], const sockaddr* address) {
    if (address == nullptr || address->sa_family != AF_INET) return;
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, field,
              sizeof field);
}

}  // namespace

std::optional<InterfaceAddresses> AddressesOfInterface(const std::string& name) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::nullopt;
    std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
    InterfaceAddresses result;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // Entries past the limit are skipped rather than treated as an error.
        if (name != entry->ifa_name || entry->ifa_addr == nullptr ||
            entry->ifa_addr->sa_family != AF_INET || result.count == VESKOR_MAX_ADDRESSES) {
            continue;
        }
        CopyAddress(result.block.address[result.count], entry->ifa_addr);
        CopyAddress(result.block.mask[result.count], entry->ifa_netmask);
        ++result.count;
    }
    // An unknown name, or an interface without IPv4, gives no value, just as a failing getifaddrs
    // does.
    if (result.count == 0) return std::nullopt;
    return result;
}
