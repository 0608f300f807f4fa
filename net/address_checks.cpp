#include "net/address_checks.h"

#include <arpa/inet.h>

#include "net/address_text.h"

namespace {

constexpr std::uint32_t kUsableEchoTimeoutMs = 10;
constexpr std::uint32_t kFirstMulticastAddress = 0xE0000000u;  // 224.0.0.0

std::optional<std::uint32_t> ParseNullable(const char* text) {
    if (!text) return std::nullopt;
    return ParseAddressText(text);
}

}  // namespace

int IsAddressUsable(CIcmpEcho& echo, const char* ip, const char* mask, int* occupied) {
    if (occupied) *occupied = 0;
    const auto address = ParseNullable(ip);
    if (!address || (*address & 0xFFu) == 0) return 0;
    // A mask that does not parse reads as all ones, which leaves no host part to use.
    const std::uint32_t hostBits = ~ParseNullable(mask).value_or(0xFFFFFFFFu);
    if ((*address & hostBits) == hostBits) return 0;
    if (*address >= kFirstMulticastAddress) return 0;
    if (echo.SendEcho(htonl(*address), kUsableEchoTimeoutMs) == kEchoAnswered) {
        if (occupied) *occupied = 1;
        return 0;
    }
    return 1;
}

int IsMaskValid(const char* mask) {
    const auto value = ParseNullable(mask);
    if (!value || *value == 0) return 0;
    // Contiguous from the top: the zero bits below form one block, so adding 1 to their
    // complement carries through all of them.
    const std::uint32_t hostBits = ~*value;
    return (hostBits & (hostBits + 1)) == 0 ? 1 : 0;
}
