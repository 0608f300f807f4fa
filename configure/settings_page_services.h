#pragma once
// What the network settings page needs beyond its widgets: the search library's command
// operations, the address suggestion and checks of the network service, and the pause between
// the two channels' copies of a command. The program uses SystemSettingsPageServices(); tests
// give fakes, so that no page test sends anything on a network.

#include <cstdint>
#include <functional>
#include <string>

#include "discovery/network_sources.h"
#include "veskor.h"

struct SettingsPageServices {
    std::function<int32_t(VeskorHandle, VeskorCallback, void*)> setReplyHandler;
    std::function<int32_t(VeskorHandle, const DeviceTarget*, int32_t kind, const void* payload)>
        sendCommand;
    // One step of the address suggestion: the record it hands out, or null.
    std::function<void(DeviceRecord** out)> getSuggestion;
    // The PC's own address, as the page shows it.
    std::function<std::string()> localAddress;
    // 1 when `ip` may be given to a camera on the subnet of `mask`; `occupied` as the check has it.
    std::function<int(const char* ip, const char* mask, int* occupied)> isAddressUsable;
    // Why the latest echo of the check could not be sent; kNone when it could.
    std::function<EchoError()> lastEchoError;
    // Waits between the two channels' copies of a command.
    std::function<void(int milliseconds)> pause;
};

// The real search library and the process-wide network service (GetIcmpEcho()).
SettingsPageServices SystemSettingsPageServices();
