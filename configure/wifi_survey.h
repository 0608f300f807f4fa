#pragma once
// How the WiFi page shows a camera's survey and reads its outcome, without widgets.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "configure/cgi_client.h"

// The widths of the network list's six columns (number, name, signal, security type, security
// mode, channel) at a display scale of `scalePercent`: the number, signal and channel columns
// grow with the scale less a tenth, never below their plain width.
std::array<int, 6> WifiListColumnWidths(int scalePercent);

// Strongest signal first (the decimal value of wrssi, as dBm or percent alike); networks of
// equal signal keep the survey's order.
void SortStrongestFirst(std::vector<WirelessAccessPoint>& networks);

// The outcome of a WiFi check, as the page reports it.
enum WifiCheckResult : uintptr_t {
    kWifiCheckSucceeded = 0,
    kWifiCheckFailed = 1,     // the check was refused or the camera's test failed
    kWifiCheckOnWifi = 2,     // the camera is connected by WiFi: it cannot test another
    kWifiCheckNoNetAttr = 3,  // the camera's network attributes could not be read
};

// The three calls of a check, each 0 on success: the camera's network attributes, the check of
// the new settings, and the camera's result of its test.
struct WifiCheckCalls {
    std::function<int32_t(NetAttr*)> getNetAttr;
    std::function<int32_t()> checkWirelessAttr;
    std::function<int32_t()> getCheckWireless;
};

// Runs a check: a camera connected by WiFi is not asked to test another network, since that
// would cut it off the link it answers on.
WifiCheckResult RunWifiCheck(const WifiCheckCalls& calls);

// The message of a check result (before translation), or null for an unknown one.
const char* WifiCheckMessage(uintptr_t result);

// What the WiFi page says of a failed call, one text per cause (before translation); null for
// none and for a cancelled call, which the user ended.
const char* WifiFailureText(CgiFailure failure);

// Whether a network of the security type `auth` (the page's index: 1 WEP, 2 WPA-PSK,
// 3 WPA2-PSK) needs a key.
bool WifiNeedsKey(int auth);
