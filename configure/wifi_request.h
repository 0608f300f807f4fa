#pragma once
// The camera's wireless settings as the WiFi page and orvane-cli send them: the request lines of
// the set and check commands, and the names of the numbered choices.
//
// The texts the user typed (SSID, key) are percent-encoded, so an ampersand, a blank, '#', '%'
// or a line break in them can neither split the parameters nor break the request line.

#include <optional>
#include <span>
#include <string>
#include <string_view>

// The numbers the camera takes: each is the index of its choice in the lists below, -1 when
// nothing is chosen (and -1 is what is then sent).
struct WifiSettings {
    std::string ssid;
    std::string key;
    int enable = 0;
    int auth = -1;
    int enc = -1;
    int mode = -1;
};

// The choices in index order, as the camera numbers them (English, before translation).
std::span<const char* const> WifiEnableNames();  // "Disable", "Enable"
std::span<const char* const> WifiAuthNames();    // "None", "WEP", "WPA-PSK", "WPA2-PSK"
std::span<const char* const> WifiEncNames();     // "TKIP", "AES"
std::span<const char* const> WifiModeNames();    // "Infrustructure", "Point To Point"

// The index of `text` among `names`: one of the names (case ignored) or a decimal index in
// range; nullopt for anything else.
std::optional<int> WifiChoiceIndex(std::span<const char* const> names, std::string_view text);

// "GET /cgi-bin/hi3510/param.cgi?cmd=setwirelessattr&-wf_ssid=...&-wf_enable=...&-wf_auth=...
// &-wf_key=...&-wf_enc=...&-wf_mode=..."
std::string BuildSetWirelessRequest(const WifiSettings& settings);
// "GET /cgi-bin/hi3510/param.cgi?cmd=chkwirelessattr&-wf_ssid=...&-wf_auth=...&-wf_key=...
// &-wf_enc=...&-wf_mode=..."
std::string BuildCheckWirelessRequest(const WifiSettings& settings);

inline constexpr const char* kGetCheckWirelessRequest =
    "GET /cgi-bin/hi3510/param.cgi?cmd=getchkwireless";

// The time-outs the camera needs per command, in milliseconds.
inline constexpr int kNetAttrTimeoutMs = 1000;
inline constexpr int kWirelessAttrTimeoutMs = 1000;
inline constexpr int kSurveyTimeoutMs = 30000;
inline constexpr int kSetWirelessTimeoutMs = 1000;
inline constexpr int kCheckWirelessTimeoutMs = 50000;
inline constexpr int kCheckResultTimeoutMs = 30000;
