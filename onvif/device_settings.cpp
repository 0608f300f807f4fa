/*
 * Reads a device's network settings through an OnvifDeviceClient, one Get after another, and
 * reduces the lists in the answers to the single dotted values of OnvifDeviceSettings. The first
 * failing call ends the read. It then returns the client's failure, with the client's reason
 * copied out; fields filled by earlier steps keep their values.
 */
#include "onvif/device_settings.h"

#include <vector>

#include "net/address_text.h"
#include "onvif/onvif_message.h"

std::string MaskOfPrefix(int prefix) {
    if (prefix < 0 || prefix > 32) return {};
    // Prefix 24 gives ~0 << 8 = 0xFFFFFF00, which is 255.255.255.0. Prefix 0 is handled apart
    // because shifting a 32-bit value by 32 is undefined in C++.
    return FormatAddress(prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix));
}

CgiFailure ReadOnvifDeviceSettings(OnvifDeviceClient& client, OnvifDeviceSettings& settings,
                                   bool full, std::string& reason) {
    reason.clear();
    // Copies both the client's reason and its failure, so the caller learns why the step stopped.
    const auto failed = [&] {
        reason = client.LastReason();
        return client.LastFailure();
    };
    std::vector<OnvifInterface> interfaces;
    if (client.GetNetworkInterfaces(interfaces) != CgiFailure::kNone) return failed();
    if (interfaces.empty()) {
        reason = "the device lists no interface";
        return CgiFailure::kRejected;
    }
    // The first interface the device lists is taken as the wired one.
    const OnvifInterface& wired = interfaces.front();
    settings.interfaceToken = wired.token;
    settings.mac = wired.hwAddress;
    settings.dhcp = wired.dhcp;
    // Under DHCP the address it took, where the device says it.
    const bool taken = wired.dhcp && !wired.dhcpAddress.empty();
    // The address and mask are taken from the same source, so a DHCP lease is never paired with
    // the manual prefix.
    settings.address = taken ? wired.dhcpAddress : wired.address;
    settings.mask = MaskOfPrefix(taken ? wired.dhcpPrefixLength : wired.prefixLength);
    std::vector<std::string> gateways;
    if (client.GetNetworkDefaultGateway(gateways) != CgiFailure::kNone) return failed();
    settings.gateway = gateways.empty() ? std::string() : gateways.front();
    if (!full) return CgiFailure::kNone;
    std::vector<OnvifProtocol> protocols;
    if (client.GetNetworkProtocols(protocols) != CgiFailure::kNone) return failed();
    // There is no break, so when several enabled HTTP entries exist the last one wins. If none
    // matches, httpPort keeps whatever value it held.
    for (const OnvifProtocol& protocol : protocols)
        if (protocol.name == "HTTP" && protocol.enabled && !protocol.ports.empty())
            settings.httpPort = protocol.ports.front();
    std::vector<OnvifScope> scopes;
    if (client.GetScopes(scopes) != CgiFailure::kNone) return failed();
    std::vector<std::string> uris;
    // ScopeValue works on bare URIs, so the scope objects are reduced to their uri fields.
    for (const OnvifScope& scope : scopes) uris.push_back(scope.uri);
    settings.name = ScopeValue(uris, "onvif://www.onvif.org/name/");
    return CgiFailure::kNone;
}
