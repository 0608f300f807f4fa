#include "configure/wifi_request.h"

#include <charconv>

#include "base/ascii_text.h"

namespace {

constexpr const char* kEnableNames[] = {"Disable", "Enable"};
constexpr const char* kAuthNames[] = {"None", "WEP", "WPA-PSK", "WPA2-PSK"};
constexpr const char* kEncNames[] = {"TKIP", "AES"};
// The camera's own spelling.
constexpr const char* kModeNames[] = {"Infrustructure", "Point To Point"};

constexpr const char* kParamCgi = "GET /cgi-bin/hi3510/param.cgi?cmd=";

bool IsUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::span<const char* const> WifiEnableNames() {
    return kEnableNames;
}

std::span<const char* const> WifiAuthNames() {
    return kAuthNames;
}

std::span<const char* const> WifiEncNames() {
    return kEncNames;
}

std::span<const char* const> WifiModeNames() {
    return kModeNames;
}

std::optional<int> WifiChoiceIndex(std::span<const char* const> names, std::string_view text) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (EqualsIgnoreCase(names[i], text)) return static_cast<int>(i);
    int index = -1;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, index);
    if (error != std::errc() || stop != end || index < 0) return std::nullopt;
    if (static_cast<std::size_t>(index) >= names.size()) return std::nullopt;
    return index;
}

std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (char c : text) {
        if (IsUnreserved(c)) {
            encoded += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        encoded += '%';
        encoded += kHex[byte >> 4];
        encoded += kHex[byte & 0x0F];
    }
    return encoded;
}

std::string BuildSetWirelessRequest(const WifiSettings& settings) {
    return std::string(kParamCgi) + "setwirelessattr&-wf_ssid=" + PercentEncode(settings.ssid) +
           "&-wf_enable=" + std::to_string(settings.enable) +
           "&-wf_auth=" + std::to_string(settings.auth) +
           "&-wf_key=" + PercentEncode(settings.key) + "&-wf_enc=" + std::to_string(settings.enc) +
           "&-wf_mode=" + std::to_string(settings.mode);
}

std::string BuildCheckWirelessRequest(const WifiSettings& settings) {
    return std::string(kParamCgi) + "chkwirelessattr&-wf_ssid=" + PercentEncode(settings.ssid) +
           "&-wf_auth=" + std::to_string(settings.auth) +
           "&-wf_key=" + PercentEncode(settings.key) + "&-wf_enc=" + std::to_string(settings.enc) +
           "&-wf_mode=" + std::to_string(settings.mode);
}
