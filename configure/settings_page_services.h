#pragma once
// What the network settings page needs beyond its widgets: the search library's command
// operations, the address suggestion and checks of the network service, and the pause between
// the two channels' copies of a command. The program uses SystemSettingsPageServices(); tests
// give fakes, so that no page test sends anything on a network. Also what the page writes to
// the change log (base/change_log.h).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/change_log.h"
#include "configure/batch_plan.h"
#include "discovery/device_search.h"
#include "net/network_sources.h"
#include "onvif/device_settings.h"
#include "onvif/onvif_target.h"
#include "veskor.h"

// Where and as whom the page reaches an ONVIF device's device service.
struct OnvifAccess {
    OnvifTarget target;
    std::string user;
    std::string password;
};

// The longest an ONVIF apply can take with the system's client: each of its requests (name,
// gateway, port, interface, reboot) ends by its call deadline.
int OnvifApplyWaitMs();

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
    // How long the replies to an apply may take: until the exchange window of its last command
    // has closed (the search's channels try a command kCommandTries times, a second apart).
    int replyWaitMs = kCommandWindowMs + 1000;

    // An ONVIF device's device service (onvif/device_client.h), blocking: the page calls them
    // on a worker of its own. `cancel` ends a call early when the page goes. `reason` is the
    // device's fault text with kRejected.
    std::function<CgiFailure(const OnvifAccess& access, const CgiCancel& cancel,
                             OnvifDeviceSettings& settings, std::string& reason)>
        readOnvif;
    std::function<CgiFailure(const OnvifAccess& access, const CgiCancel& cancel,
                             const OnvifNetworkChange& change, std::string& reason)>
        applyOnvif;
};

// The real search library and the process-wide network service (GetIcmpEcho()).
SettingsPageServices SystemSettingsPageServices();

// The occupancy check of a batch plan (PlanAroundOccupied) through `services`' address check:
// the addresses that answered an echo (none while no echo can be sent).
OccupancyEcho OccupancyEchoOf(const SettingsPageServices& services);

// Sends a command on the broadcast channel and, `pauseMs` later, on the multicast one, as the
// network settings page does; true when either channel took it.
bool SendOnBothChannels(const SettingsPageServices& services, VeskorHandle broadcast,
                        VeskorHandle multicast, const DeviceTarget& target, int32_t kind,
                        const void* payload, int pauseMs);

// The change log's entry for the commands of one apply ("set-network", "set-name",
// "set-port", those that went out): the camera as the frame held it before, and what was asked
// for: the network settings of `settings` (with DHCP only DHCP, the address being the server's
// choice), the name `nameUtf8` with set-name and the port of `settings` with set-port.
ChangeEntry SettingsChangeEntry(const DeviceRecord& camera, const DeviceRecord& settings,
                                const std::vector<std::string>& commands,
                                const std::string& nameUtf8);

// What a reply means for the change log: done when it reads as success, refused for the
// status 401, else rejected.
ChangeOutcome ReplyChangeOutcome(bool success, int32_t code);
