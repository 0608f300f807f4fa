#include "configure/settings_page_services.h"

#include <chrono>
#include <thread>

#include "discovery/address_checks.h"
#include "discovery/icmp_echo.h"
#include "discovery/system_sources.h"

SettingsPageServices SystemSettingsPageServices() {
    return {
        .setReplyHandler = VeskorSetReplyHandler,
        .sendCommand = VeskorSendCommand,
        .getSuggestion = [](DeviceRecord** out) { GetIcmpEcho().GetSuggestion(out); },
        .localAddress = [] { return GetLocalIPv4(GetIcmpEcho()); },
        .isAddressUsable =
            [](const char* ip, const char* mask, int* occupied) {
                return IsAddressUsable(GetIcmpEcho(), ip, mask, occupied);
            },
        .lastEchoError = [] { return GetIcmpEcho().LastEchoError(); },
        .pause =
            [](int milliseconds) {
                std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            },
    };
}
