/*
 * Holds the camera's numbered choice names and builds the set and check request lines. The name
 * tables are exposed as spans whose indices are the numbers the camera takes. WifiChoiceIndex maps
 * a typed name or number back to such an index. The builders join the param.cgi prefix with the
 * percent-encoded SSID and key and the choices as decimal numbers.
 */
#include "configure/wifi_request.h"

#include <charconv>

#include "base/ascii_text.h"
#include "base/text_escape.h"

namespace {

constexpr const char* kEnableNames[] = {"Disable", "Enable"};
constexpr const char* kAuthNames[] = {"None", "WEP", "WPA-PSK", "WPA2-PSK"};
constexpr const char* kEncNames[] = {"TKIP", "AES"};
// The camera's own spelling.
constexpr const char* kModeNames[] = {"Infrustructure", "Point To Point"};

constexpr const char* kParamCgi = "GET /cgi-bin/hi3510/param.cgi?cmd=";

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
    // Names are tried first; only text that matches none of them is read as a number.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (EqualsIgnoreCase(names[i], text)) return static_cast<int>(i);
    int index = -1;
    const char* end = text.data() + text.size();
    // The whole text must be consumed and from_chars takes no '+' or blanks, so "1x", " 1" and
    // "+1" fail. With the auth list, "wpa2-psk" gives 3, "3" gives 3, and "4" and "-1" give
    // nullopt.
    const auto [stop, error] = std::from_chars(text.data(), end, index);
    if (error != std::errc() || stop != end || index < 0) return std::nullopt;
    if (static_cast<std::size_t>(index) >= names.size()) return std::nullopt;
    return index;
}

std::string BuildSetWirelessRequest(const WifiSettings& settings) {
    // Numbers go out in decimal, so an unchosen choice is sent as "-1"; only the SSID and key are
    // encoded.
    return std::string(kParamCgi) + "setwirelessattr&-wf_ssid=" + PercentEncode(settings.ssid) +
           "&-wf_enable=" + std::to_string(settings.enable) +
           "&-wf_auth=" + std::to_string(settings.auth) +
           "&-wf_key=" + PercentEncode(settings.key) + "&-wf_enc=" + std::to_string(settings.enc) +
           "&-wf_mode=" + std::to_string(settings.mode);
}

std::string BuildCheckWirelessRequest(const WifiSettings& settings) {
    // Unlike the set request, no wf_enable parameter is sent.
    return std::string(kParamCgi) + "chkwirelessattr&-wf_ssid=" + PercentEncode(settings.ssid) +
           "&-wf_auth=" + std::to_string(settings.auth) +
           "&-wf_key=" + PercentEncode(settings.key) + "&-wf_enc=" + std::to_string(settings.enc) +
           "&-wf_mode=" + std::to_string(settings.mode);
}
