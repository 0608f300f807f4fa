/*
 * Converts between dotted IPv4 text and host-order 32-bit values, and parses port numbers. Each
 * parser returns nullopt for any text it rejects.
 */
#include "net/address_text.h"

#include <arpa/inet.h>

std::optional<std::uint32_t> ParseAddressText(std::string_view text) {
    // The C parser would stop at a zero byte and read only the text before it.
    if (text.size() > INET_ADDRSTRLEN - 1 || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::string terminated(text);
    in_addr address{};
    if (inet_pton(AF_INET, terminated.c_str(), &address) != 1) return std::nullopt;
    const std::uint32_t value = ntohl(address.s_addr);
    if (value == 0xFFFFFFFFu) return std::nullopt;
    return value;
}

std::string FormatAddress(std::uint32_t hostOrder) {
    in_addr address{};
    address.s_addr = htonl(hostOrder);
    char text[INET_ADDRSTRLEN] = {};
    // INET_ADDRSTRLEN holds every IPv4 text, so inet_ntop always fits its result in the buffer.
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

std::optional<std::uint16_t> ParsePortText(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checking after each digit stops before the value can overflow; "65536" fails at its last
        // digit, while leading zeros such as "00080" give 80.
        if (value > 65535) return std::nullopt;
    }
    // Port 0 is refused, as is any text with a sign or space.
    if (value == 0) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}
