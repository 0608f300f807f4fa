#include "onvif/onvif_target.h"

#include "net/address_text.h"
#include "net/system_sources.h"
#include "onvif/onvif_message.h"

std::optional<OnvifTarget> ParseOnvifTarget(const std::string& text) {
    OnvifTarget target;
    if (text.find("://") != std::string::npos) {
        if (!XAddrIpv4(text, target.host, target.port)) return std::nullopt;
        const std::size_t start = text.find('/', text.find("://") + 3);
        target.path = start == std::string::npos ? "/" : text.substr(start);
        if (target.path.find_first_of(" \t\r\n#") != std::string::npos) return std::nullopt;
        return target;
    }
    const std::size_t colon = text.find(':');
    const auto address = ParseAddressText(text.substr(0, colon));
    if (!address) return std::nullopt;
    target.host = FormatAddress(*address);
    if (colon != std::string::npos) {
        const auto port = ParsePortText(text.substr(colon + 1));
        if (!port) return std::nullopt;
        target.port = *port;
    }
    return target;
}

std::string WhyUnreachable(const std::string& host) {
    const auto address = ParseAddressText(host);
    const auto adapters = SystemAdapterSource().ReadAdapters();
    if (!address || !adapters) return {};
    bool gateway = false;
    std::string own;
    std::string adapterName = "ADAPTER";
    for (const AdapterInfo& adapter : *adapters) {
        gateway = gateway || !adapter.gateways.empty();
        for (const AdapterAddress& entry : adapter.addresses) {
            const auto mine = ParseAddressText(entry.address);
            const auto mask = ParseAddressText(entry.mask);
            if (mine && mask && (*mine & *mask) == (*address & *mask)) return {};
            adapterName = own.empty() ? adapter.description : "ADAPTER";
            own += (own.empty() ? "" : ", ") + adapter.description + " " + entry.address + "/" +
                   entry.mask;
        }
    }
    return host + " is on none of the PC's subnets (" + (own.empty() ? "no address" : own) +
           (gateway ? "; only a router could lead there" : "; no default route leads elsewhere") +
           "): give the PC a free address in the device's subnet for a while, for instance "
           "'sudo ip addr add FREE-ADDRESS/PREFIX dev " +
           adapterName + "' (remove it afterwards with 'sudo ip addr del FREE-ADDRESS/PREFIX dev " +
           adapterName + "')";
}
