/*
 * Converts IPv4 addresses between dotted text, host-order integers and socket addresses, and
 * checks netmasks.
 */
#include "ipv4.h"

#include <arpa/inet.h>

#include <charconv>

namespace camsim {

sockaddr_in Ipv4Endpoint(const char* ip, uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // When the text does not parse, inet_pton leaves the zeroed address in place, so the endpoint
    // is the any-address.
    inet_pton(AF_INET, ip, &address.sin_addr);
    return address;
}

std::optional<uint32_t> ParseIpv4(std::string_view text) {
    uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.') return std::nullopt;
            text.remove_prefix(1);
        }
        size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
        // Allowing at most three digits per part keeps from_chars within range before the 255
        // check; leading zeros pass, so "010" reads as 10.
        if (digits == 0 || digits > 3) return std::nullopt;
        unsigned value = 0;
        std::from_chars(text.data(), text.data() + digits, value);
        if (value > 255) return std::nullopt;
        address = (address << 8) | value;
        text.remove_prefix(digits);
    }
    if (!text.empty()) return std::nullopt;
    return address;
}

std::string FormatIpv4(uint32_t address) {
    return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xff) + '.' +
           std::to_string((address >> 8) & 0xff) + '.' + std::to_string(address & 0xff);
}

std::optional<int> MaskPrefixLength(uint32_t mask) {
    const uint32_t inverted = ~mask;
    // A contiguous mask inverts to a run of low ones, which adding one clears: 0xFFFFFF00 gives
    // 0xFF & 0x100 = 0 and length 24, while 0xFF00FF00 leaves bits set; mask 0 wraps to 0 and
    // yields length 0.
    if ((inverted & (inverted + 1)) != 0) return std::nullopt;
    int length = 0;
    while (length < 32 && (mask & (0x80000000u >> length))) ++length;
    return length;
}

}  // namespace camsim
