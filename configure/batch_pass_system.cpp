// The batch pass over the real search library, device service and network service.

#include "configure/batch_pass.h"
#include "discovery/device_locate.h"
#include "onvif/onvif_locate.h"

BatchPassServices SystemBatchPassServices() {
    return {
        .commands = SystemSettingsPageServices(),
        .verifySearch =
            [](std::chrono::milliseconds limit, const std::atomic<bool>& stop,
               const std::function<bool(const DeviceRecord*, const OnvifDevice*)>& heard) {
                // ONVIF devices alone are heard by a WS-Discovery probe beside each round.
                const auto watches = OpenWatchesOnEveryAdapter();
                LocateDevices(
                    limit, stop,
                    [&](const DeviceRecord& answer) { return heard(&answer, nullptr); },
                    [&](bool probed) {
                        for (const auto& watch : watches) {
                            if (probed) watch->Probe();
                            for (const OnvifDevice& device : watch->Devices())
                                if (heard(nullptr, &device)) return true;
                        }
                        return false;
                    });
            },
    };
}
