/*
 * Binds the settings page's services to the real search library, the process-wide echo service, a
 * sleeping pause and a fresh ONVIF client per call, and adds the helpers the page builds on them.
 * OccupancyEchoOf turns the address check into a batch plan's occupancy test. SendOnBothChannels
 * pushes one command over both channels. SettingsChangeEntry and ReplyChangeOutcome form the
 * change-log record of an apply and its result.
 */
#include "configure/settings_page_services.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/settings.h"
#include "base/text_field.h"
#include "discovery/change_records.h"
#include "net/address_checks.h"
#include "net/icmp_echo.h"
#include "net/system_sources.h"
#include "onvif/device_client.h"

namespace {

OnvifDeviceClient OnvifClientFor(const OnvifAccess& access, const CgiCancel& cancel) {
    // The client receives the address of `cancel`, so the token must outlive it; each lambda below
    // builds its client and drops it within the same call.
    return OnvifDeviceClient(access.target.host, access.target.port, access.target.path,
                             access.user, access.password, {}, &cancel);
}

}  // namespace

int OnvifApplyWaitMs() {
    // GetSystemDateAndTime, the four sets and a reboot, each within its call deadline, and the
    // wait for a moved HTTP port to open.
    return static_cast<int>(6 * CgiCallDeadlineMs(OnvifDeviceOptions{}.timeoutMs)) + 3000;
}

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
        .readOnvif =
            [](const OnvifAccess& access, const CgiCancel& cancel, OnvifDeviceSettings& settings,
               std::string& reason) {
                OnvifDeviceClient client = OnvifClientFor(access, cancel);
                return ReadOnvifDeviceSettings(client, settings, true, reason);
            },
        .applyOnvif =
            [](const OnvifAccess& access, const CgiCancel& cancel, const OnvifNetworkChange& change,
               std::string& reason) {
                OnvifDeviceClient client = OnvifClientFor(access, cancel);
                // Whether the device rebooted is not passed on; the page gets only the failure and
                // the client's last reason.
                bool rebooted = false;
                const CgiFailure failure = client.ApplyNetworkChange(change, rebooted);
                reason = client.LastReason();
                return failure;
            },
    };
}

OccupancyEcho OccupancyEchoOf(const SettingsPageServices& services) {
    // The two functions are copied into the closure, so the returned check stays usable after
    // `services` is gone.
    return [isAddressUsable = services.isAddressUsable, lastEchoError = services.lastEchoError](
               const std::vector<std::string>& addresses, const std::string& mask) {
        std::vector<std::string> occupied;
        for (const std::string& address : addresses) {
            int answered = 0;
            isAddressUsable(address.c_str(), mask.c_str(), &answered);
            // An echo that could not be sent counts as an answer there; it says nothing of the
            // address, so only the search's addresses are known to be in use.
            if (answered && lastEchoError() == EchoError::kNone) occupied.push_back(address);
        }
        return occupied;
    };
}

bool SendOnBothChannels(const SettingsPageServices& services, VeskorHandle broadcast,
                        VeskorHandle multicast, const DeviceTarget& target, int32_t kind,
                        const void* payload, int pauseMs) {
    const int32_t sentBroadcast = services.sendCommand(broadcast, &target, kind, payload);
    // The pause sits only between the two sends; nothing waits after the multicast one.
    if (pauseMs > 0) services.pause(pauseMs);
    const int32_t sentMulticast = services.sendCommand(multicast, &target, kind, payload);
    // A result of 0 counts as taken. Both sends happen before either result is looked at, so a
    // broadcast failure still lets the multicast copy go out.
    return sentBroadcast == 0 || sentMulticast == 0;
}

ChangeEntry SettingsChangeEntry(const DeviceRecord& camera, const DeviceRecord& settings,
                                const std::vector<std::string>& commands,
                                const std::string& nameUtf8) {
    ChangeEntry entry = NewChangeEntry("wizard");
    entry.commands = commands;
    entry.cameraId = FieldText(camera.id);
    entry.mac = FieldText(camera.mac);
    // The "before" settings come from the record the caller holds, not from a fresh read of the
    // camera.
    entry.before = RecordSettings(camera);
    auto sent = [&commands](const char* command) {
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    };
    CameraSettings& requested = entry.requested;
    if (sent("set-network")) {
        // With DHCP only the flag is recorded; address, mask and gateway stay unset, so
        // ChangedSettings shows no line for them.
        requested.dhcp = settings.dhcp != 0;
        if (settings.dhcp == 0) {
            requested.ip = FieldText(settings.ip);
            requested.mask = FieldText(settings.mask);
            requested.gateway = FieldText(settings.gateway);
        }
    }
    if (sent("set-name")) requested.name = nameUtf8;
    // As the camera reports it: a decimal number without leading zeros.
    if (sent("set-port")) requested.port = std::to_string(ParseDecimal(FieldText(settings.port)));
    return entry;
}

ChangeOutcome ReplyChangeOutcome(bool success, int32_t code) {
    if (success) return ChangeOutcome::kDone;
    // Success wins whatever the code; otherwise 401 gives kRefused and any other code, 500 for
    // one, gives kRejected.
    return code == 401 ? ChangeOutcome::kRefused : ChangeOutcome::kRejected;
}
