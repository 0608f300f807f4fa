#include "configure/wifi_survey.h"

#include <algorithm>
#include <cstdlib>

std::array<int, 6> WifiListColumnWidths(int scalePercent) {
    // Single precision as the list's widths always were: 1.9 * 100 gives 190, not 189.
    float scale = static_cast<float>(static_cast<float>(scalePercent) / 100.0f - 0.1);
    if (scale < 1.0f) scale = 1.0f;
    return {static_cast<int>(35 * scale), 200, static_cast<int>(80 * scale), 120, 120,
            static_cast<int>(100 * scale)};
}

void SortStrongestFirst(std::vector<WirelessAccessPoint>& networks) {
    std::stable_sort(networks.begin(), networks.end(),
                     [](const WirelessAccessPoint& a, const WirelessAccessPoint& b) {
                         return std::atoi(a.wrssi) > std::atoi(b.wrssi);
                     });
}

const char* WifiCheckMessage(uintptr_t result) {
    switch (result) {
        case kWifiCheckSucceeded:
            return "Wifi setting success";
        case kWifiCheckFailed:
            return "Wifi setting falure";
        case kWifiCheckOnWifi:
            return "Device's work mode is wifi,can't check wifi";
        case kWifiCheckNoNetAttr:
            return "Get Network attribute failure";
        default:
            return nullptr;
    }
}
