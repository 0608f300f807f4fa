#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <memory>

#include "net/address_text.h"
#include "net/system_sources.h"

std::string SystemHostSource::HostName() const {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string SystemHostSource::ResolveFirstAddress(const std::string& hostName) const {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostName.c_str(), nullptr, &hints, &found) != 0 || !found) return {};
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
    // Linux systems commonly map their own name to a loopback address as well, which no
    // camera can reach: the first other address is the PC's.
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        const std::uint32_t hostOrder = ntohl(address->sin_addr.s_addr);
        if ((hostOrder >> 24) == 127) continue;
        return FormatAddress(hostOrder);
    }
    return {};
}
