/*
 * Judges and unpacks the fields of a device that has been read: whether its Types and XAddrs make
 * it a network video device, the percent-decoded value of a scope, and the IPv4 host and port of
 * an XAddr. The helpers above decode %XX escapes and compare prefixes without regard to ASCII
 * case.
 */
#include "onvif/onvif_message.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/ascii_text.h"
#include "base/text_codec.h"
#include "net/address_text.h"

namespace {

constexpr std::size_t kMaxScopeValue = 128;

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char lower = AsciiLower(c);
    if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
    return std::nullopt;
}

std::optional<std::string> PercentDecode(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // An escape needs two more characters, so "%4" at the end fails the whole value; a decoded
        // byte may be anything, and the caller checks the result.
        if (i + 2 >= text.size()) return std::nullopt;
        const auto high = HexDigit(text[i + 1]);
        const auto low = HexDigit(text[i + 2]);
        if (!high || !low) return std::nullopt;
        decoded += static_cast<char>(*high * 16 + *low);
        i += 2;
    }
    return decoded;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

bool IsNetworkVideoDevice(const OnvifDevice& device) {
    const auto typed = [&](std::string_view type) {
        return std::find(device.types.begin(), device.types.end(), type) != device.types.end();
    };
    if (typed("{http://www.onvif.org/ver10/network/wsdl}NetworkVideoTransmitter")) return true;
    if (!typed("{http://www.onvif.org/ver10/device/wsdl}Device")) return false;
    for (const std::string& url : device.xaddrs) {
        std::string_view rest = url;
        const std::size_t scheme = rest.find("://");
        if (scheme == std::string_view::npos) continue;
        rest.remove_prefix(scheme + 3);
        const std::size_t path = rest.find('/');
        if (path != std::string_view::npos && StartsWithIgnoreCase(rest.substr(path), "/onvif/"))
            return true;
    }
    return false;
}

std::string ScopeValue(const std::vector<std::string>& scopes, const std::string& prefix) {
    for (const std::string& scope : scopes) {
        if (!StartsWithIgnoreCase(scope, prefix)) continue;
        const auto value = PercentDecode(std::string_view(scope).substr(prefix.size()));
        // Only the first scope with the prefix counts: if its value fails, later scopes are not
        // tried. The 128 limit applies to the decoded bytes.
        if (!value || value->size() > kMaxScopeValue || !IsStrictUtf8(*value) ||
            HasControlCharacter(*value))
            return {};
        return *value;
    }
    return {};
}

bool XAddrIpv4(const std::string& url, std::string& host, std::uint16_t& port) {
    std::string_view rest = url;
    std::uint16_t defaultPort = 0;
    if (StartsWithIgnoreCase(rest, "http://")) {
        rest.remove_prefix(7);
        defaultPort = 80;
    } else if (StartsWithIgnoreCase(rest, "https://")) {
        rest.remove_prefix(8);
        defaultPort = 443;
    } else {
        return false;
    }
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // An IPv6 literal ("[...]") is no IPv4 host, and user information has no place here.
    if (authority.empty() || authority.front() == '[' ||
        authority.find('@') != std::string_view::npos)
        return false;
    const std::size_t colon = authority.find(':');
    const std::string_view hostText = authority.substr(0, colon);
    const auto address = ParseAddressText(hostText);
    if (!address) return false;
    std::uint16_t portNumber = defaultPort;
    if (colon != std::string_view::npos) {
        const auto parsed = ParsePortText(authority.substr(colon + 1));
        if (!parsed) return false;
        portNumber = *parsed;
    }
    // `host` and `port` are written only on success, so a caller can try the XAddrs in turn and
    // keep the first one that reads.
    host = FormatAddress(*address);
    port = portNumber;
    return true;
}
