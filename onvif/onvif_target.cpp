/*
 * Reads a device target and explains why a host may be out of reach. ParseOnvifTarget takes an
 * http(s) URL or an IPv4 address with an optional port. UnreachableText words the explanation from
 * the adapters and a temporary address proposal, and WhyUnreachable feeds it the system's
 * adapters.
 */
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

std::string UnreachableText(const std::string& host, const std::vector<AdapterInfo>& adapters,
                            const std::string& heardOn, const std::vector<std::uint32_t>& seen,
                            const std::function<NetworkManagerState(const std::string&)>& manager) {
    const auto address = ParseAddressText(host);
    // Empty text means there is nothing to explain: the host is no address, or it is already on
    // one of the PC's subnets.
    if (!address || OnPcSubnet(*address, adapters)) return {};
    bool gateway = false;
    std::string own;
    for (const AdapterInfo& adapter : adapters) {
        gateway = gateway || !adapter.gateways.empty();
        for (const AdapterAddress& entry : adapter.addresses)
            own += (own.empty() ? "" : ", ") + adapter.description + " " + entry.address + "/" +
                   entry.mask;
    }
    std::string text =
        host + " is on none of the PC's subnets (" + (own.empty() ? "no address" : own) +
        (gateway ? "; only a router could lead there" : "; no default route leads elsewhere") + ")";
    const auto proposal = ProposeTemporaryAddress(*address, adapters, heardOn, seen, manager);
    // Without a proposal the advice stays general; a proposal supplies the address, the prefix,
    // and the commands to add and remove it.
    if (!proposal)
        return text +
               ": give the PC a free address in the device's subnet for a while, then try "
               "again";
    return text + ": give the PC the free address " + proposal->address + "/" +
           std::to_string(proposal->prefix) + " in the device's subnet for a while (a /" +
           std::to_string(proposal->prefix) +
           " around the device is assumed: discovery gives no mask" +
           (proposal->adapterGuessed
                ? "; use the adapter on the device's cable in place of " + proposal->adapter
                : std::string()) +
           "), with '" + proposal->add + "', and remove it afterwards with '" + proposal->remove +
           "'";
}

std::string WhyUnreachable(const std::string& host) {
    const auto adapters = SystemAdapterSource().ReadAdapters();
    if (!adapters) return {};
    // No adapter the device was heard on and no seen addresses are passed; when the adapters
    // cannot be read, the text is empty.
    return UnreachableText(host, *adapters, {}, {}, ReadNetworkManagerState);
}
