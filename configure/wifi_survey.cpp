/*
 * Keeps the WiFi page's logic apart from its widgets: the survey list's column widths, the
 * strongest-first order of surveyed networks, the check sequence, and the texts for check results
 * and call failures. RunWifiCheck calls its three services in order and stops at the first that
 * fails, reading the network attributes before asking the camera to test anything.
 */
#include "configure/wifi_survey.h"

#include <algorithm>
#include <cstdlib>

#include "base/settings.h"
#include "base/text_field.h"

std::array<int, 6> WifiListColumnWidths(int scalePercent) {
    // Single precision as the list's widths always were: 1.9 * 100 gives 190, not 189.
    float scale = static_cast<float>(static_cast<float>(scalePercent) / 100.0f - 0.1);
    // At 110 percent or less the scale clamps to 1.0, so those three columns keep 35, 80 and 100.
    if (scale < 1.0f) scale = 1.0f;
    return {static_cast<int>(35 * scale), 200, static_cast<int>(80 * scale), 120, 120,
            static_cast<int>(100 * scale)};
}

namespace {

// strtol rather than atoi: a camera's over-long number must not overflow.
long Strength(const WirelessAccessPoint& network) {
    // A missing or non-numeric wrssi reads as 0 and text after the digits is ignored, so "-40"
    // sorts before "-65dBm".
    return std::strtol(FieldText(network.wrssi).c_str(), nullptr, 10);
}

}  // namespace

void SortStrongestFirst(std::vector<WirelessAccessPoint>& networks) {
    // stable_sort keeps the survey's order among equal strengths; Strength is parsed again on each
    // comparison.
    std::stable_sort(networks.begin(), networks.end(),
                     [](const WirelessAccessPoint& a, const WirelessAccessPoint& b) {
                         return Strength(a) > Strength(b);
                     });
}

WifiCheckResult RunWifiCheck(const WifiCheckCalls& calls) {
    NetAttr attr{};
    // The attributes are read first: a camera whose networktype is 1 is reported as on WiFi
    // without being asked to test.
    if (calls.getNetAttr(&attr) != 0) return kWifiCheckNoNetAttr;
    if (attr.networktype == 1) return kWifiCheckOnWifi;
    // The short-circuit skips fetching the result when the check command fails, and either failure
    // gives kWifiCheckFailed.
    if (calls.checkWirelessAttr() != 0 || calls.getCheckWireless() != 0) return kWifiCheckFailed;
    return kWifiCheckSucceeded;
}

const char* WifiFailureText(CgiFailure failure) {
    switch (failure) {
        case CgiFailure::kNone:
        case CgiFailure::kCancelled:
            return nullptr;
        case CgiFailure::kUnreachable:
            return TextKey(
                "The camera does not answer at its address. Give it an address in the PC's "
                "subnet first (on the network settings page).");
        case CgiFailure::kRefused:
            return TextKey("The camera refused the user name or password.");
        case CgiFailure::kRejected:
        case CgiFailure::kTooLarge:
        case CgiFailure::kCheckFailed:
            return TextKey("The camera answered with an error.");
        case CgiFailure::kNoAnswer:
            return TextKey("The camera did not answer in time.");
        case CgiFailure::kDeadline:
            return TextKey("The camera's answer did not end in time.");
        case CgiFailure::kBadChallenge:
            return TextKey(
                "The camera asked for the account in a form that is not answered (control "
                "characters): the account was not sent.");
        case CgiFailure::kArguments:
            return TextKey("The camera's address or port is not valid.");
    }
    // Reached only for a value outside the named enumerators, which then reads as a time-out.
    return TextKey("The camera did not answer in time.");
}

bool WifiNeedsKey(int auth) {
    // Index 0 (None), -1 (nothing chosen) and any index past the list need no key.
    return auth >= 1 && auth <= 3;
}

const char* WifiCheckMessage(uintptr_t result) {
    switch (result) {
        case kWifiCheckSucceeded:
            return TextKey("Wifi setting success");
        case kWifiCheckFailed:
            return TextKey("Wifi setting falure");
        case kWifiCheckOnWifi:
            return TextKey("Device's work mode is wifi,can't check wifi");
        case kWifiCheckNoNetAttr:
            return TextKey("Get Network attribute failure");
        // The parameter is a plain integer, so any value can arrive; anything outside 0 to 3 gives
        // null.
        default:
            return nullptr;
    }
}
