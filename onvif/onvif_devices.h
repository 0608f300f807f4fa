#pragma once
// The ONVIF devices heard while the device list is shown, one per endpoint address, in the
// order they were first heard: ProbeMatches and Hello add or refresh a device, Bye removes it.
// Only network video devices (IsNetworkVideoDevice) are kept.

#include <cstddef>
#include <vector>

#include "onvif/onvif_message.h"

class OnvifDeviceSet {
public:
    // At most this many devices are kept; a new one beyond it is dropped.
    static constexpr std::size_t kMaxDevices = 1024;

    // True when the set changed. A description with an older MetadataVersion than the one
    // kept does not replace it; one without XAddrs keeps the known ones (a Hello may carry
    // none).
    bool Apply(const DiscoveryMessage& message);
    const std::vector<OnvifDevice>& Devices() const { return m_devices; }

private:
    bool Add(const OnvifDevice& device);
    bool Remove(const OnvifDevice& device);

    std::vector<OnvifDevice> m_devices;
};
