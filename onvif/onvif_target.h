#pragma once
// Where Orvane finds an ONVIF device's device service, and what it says when the PC cannot
// reach it.

#include <cstdint>
#include <optional>
#include <string>

struct OnvifTarget {
    std::string host;  // dotted IPv4
    std::uint16_t port = 80;
    std::string path = "/onvif/device_service";
};

// An IPv4 address with an optional :PORT (80), or the device service's XAddr URL (http:// or
// https:// with an IPv4 host); nothing for anything else.
std::optional<OnvifTarget> ParseOnvifTarget(const std::string& text);

// Why the PC cannot reach `host`, when none of its adapters' subnets holds it, with the command
// that gives the PC an address there for a while; empty when a subnet holds it.
std::string WhyUnreachable(const std::string& host);
