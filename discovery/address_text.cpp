/*
 * Converts IPv4 addresses between dotted-decimal text and host-byte-order integers.
 */
#include "discovery/address_text.h"

#include <arpa/inet.h>

std::optional<std::uint32_t> ParseAddressText(std::string_view text) {
    // Text longer than INET_ADDRSTRLEN minus its terminator is refused before copying; the copy
    // supplies the terminator inet_pton needs.
    if (text.size() > INET_ADDRSTRLEN - 1) return std::nullopt;
    const std::string terminated(text);
    in_addr address{};
    if (inet_pton(AF_INET, terminated.c_str(), &address) != 1) return std::nullopt;
    const std::uint32_t value = ntohl(address.s_addr);
    // The all-ones address is refused just like text that does not parse.
    if (value == 0xFFFFFFFFu) return std::nullopt;
    return value;
}

std::string FormatAddress(std::uint32_t hostOrder) {
    in_addr address{};
    address.s_addr = htonl(hostOrder);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}
