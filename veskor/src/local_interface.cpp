/*
 * Holds the chosen adapter's addresses under a mutex and resolves them against a fresh interface
 * list on each call. An adapter that comes up or goes away after it was chosen is therefore picked
 * up without choosing it again. Each lookup frees its getifaddrs list when the unique_ptr leaves
 * scope.
 */
#include "local_interface.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace veskor {
namespace {

std::mutex g_mutex;
std::vector<in_addr> g_chosenAddresses;

using InterfaceList = std::unique_ptr<ifaddrs, decltype(&freeifaddrs)>;

InterfaceList ReadInterfaces() {
    ifaddrs* list = nullptr;
    // A failed read yields a null list, which the loops below treat as no interfaces.
    if (getifaddrs(&list) != 0) list = nullptr;
    return InterfaceList(list, &freeifaddrs);
}

const sockaddr_in* Ipv4Of(const ifaddrs* entry) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) return nullptr;
    return reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
}

}  // namespace

void ChooseAdapterAddresses(std::vector<in_addr> addresses) {
    std::lock_guard lock(g_mutex);
    g_chosenAddresses = std::move(addresses);
}

std::optional<OutgoingInterface> ChosenInterface() {
    std::vector<in_addr> chosen;
    {
        std::lock_guard lock(g_mutex);
        // Copied under the lock so the interface scan runs without holding it.
        chosen = g_chosenAddresses;
    }
    if (chosen.empty()) return std::nullopt;
    const InterfaceList interfaces = ReadInterfaces();
    // Addresses are tried in their given order, so the first chosen address found on any interface
    // wins.
    for (const in_addr& address : chosen) {
        for (const ifaddrs* entry = interfaces.get(); entry != nullptr; entry = entry->ifa_next) {
            const sockaddr_in* ipv4 = Ipv4Of(entry);
            if (ipv4 == nullptr || ipv4->sin_addr.s_addr != address.s_addr) continue;
            const unsigned index = if_nametoindex(entry->ifa_name);
            if (index != 0) return OutgoingInterface{index, address};
        }
    }
    return std::nullopt;
}

std::vector<unsigned> MulticastInterfaces() {
    std::vector<unsigned> indexes;
    const InterfaceList interfaces = ReadInterfaces();
    for (const ifaddrs* entry = interfaces.get(); entry != nullptr; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        if (Ipv4Of(entry) == nullptr || !(flags & IFF_UP) || !(flags & IFF_MULTICAST) ||
            (flags & IFF_LOOPBACK)) {
            continue;
        }
        const unsigned index = if_nametoindex(entry->ifa_name);
        // An interface with several IPv4 addresses appears once per address in the list; the find
        // keeps each index once.
        if (index != 0 && std::find(indexes.begin(), indexes.end(), index) == indexes.end()) {
            indexes.push_back(index);
        }
    }
    return indexes;
}

}  // namespace veskor
