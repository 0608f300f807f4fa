#pragma once
// An ONVIF device's network settings as its device service tells them, in the terms the
// wizard's settings page and orvane-cli show: the wired interface (the first the device lists),
// its address, mask and DHCP, the default gateway, the HTTP port and the name scope.

#include <cstdint>
#include <string>

#include "onvif/device_client.h"

struct OnvifDeviceSettings {
    std::string interfaceToken;  // names the interface in SetNetworkInterfaces
    std::string mac;
    bool dhcp = false;
    std::string address;         // the manual address, or the one from DHCP
    std::string mask;            // dotted, from the prefix length; empty when unknown
    std::string gateway;         // the first IPv4 default gateway; empty when none
    std::uint16_t httpPort = 0;  // the first port of the enabled HTTP protocol; 0 when none
    std::string name;            // the onvif://www.onvif.org/name/ scope, decoded
};

// The dotted mask of an IPv4 prefix length; empty outside 0..32.
std::string MaskOfPrefix(int prefix);

// GetNetworkInterfaces and GetNetworkDefaultGateway, then GetNetworkProtocols and GetScopes
// when `full`. kNone and `settings` filled, or the client's failure; a device that lists no
// interface is kRejected with the reason "the device lists no interface".
CgiFailure ReadOnvifDeviceSettings(OnvifDeviceClient& client, OnvifDeviceSettings& settings,
                                   bool full, std::string& reason);
