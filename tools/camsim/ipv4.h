// Dotted-decimal IPv4 texts as the cameras and the wizard exchange them.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace camsim {

// Strict a.b.c.d with four decimal parts 0..255; the value in host byte order.
std::optional<uint32_t> ParseIpv4(std::string_view text);
std::string FormatIpv4(uint32_t address);

// The socket address of dotted-decimal `ip` (any address when it does not parse) and `port`.
sockaddr_in Ipv4Endpoint(const char* ip, uint16_t port);

// Prefix length of a contiguous mask, or nullopt for a mask with holes.
std::optional<int> MaskPrefixLength(uint32_t mask);

}  // namespace camsim
