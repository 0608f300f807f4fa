#pragma once
// Where Orvane finds an ONVIF device's device service, and what it says when the PC cannot
// reach it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/network_sources.h"
#include "net/temporary_address.h"

struct OnvifTarget {
    std::string host;  // dotted IPv4
    std::uint16_t port = 80;
    std::string path = "/onvif/device_service";
};

// An IPv4 address with an optional :PORT (80), or the device service's XAddr URL (http:// or
// https:// with an IPv4 host); nothing for anything else.
std::optional<OnvifTarget> ParseOnvifTarget(const std::string& text);

// Why the PC cannot reach `host`, when none of the subnets of `adapters` holds it, with the
// exact commands that give the PC a free address there for a while and take it away again
// (see ProposeTemporaryAddress); empty when a subnet holds it or `host` is no IPv4 address.
std::string UnreachableText(const std::string& host, const std::vector<AdapterInfo>& adapters,
                            const std::string& heardOn, const std::vector<std::uint32_t>& seen,
                            const std::function<NetworkManagerState(const std::string&)>& manager);

// The same for this PC's adapters and NetworkManager, the device heard on no known adapter.
std::string WhyUnreachable(const std::string& host);
