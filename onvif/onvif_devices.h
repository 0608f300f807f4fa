#pragma once
// The ONVIF devices heard while the device list is shown, one per endpoint address, in the
// order they were first heard: ProbeMatches and Hello add or refresh a device, Bye removes it.
// Only network video devices (IsNetworkVideoDevice) are kept.

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "onvif/onvif_message.h"

class OnvifDeviceSet {
public:
    using Clock = std::chrono::steady_clock;
    // At most this many devices are kept; a new one beyond it is dropped.
    static constexpr std::size_t kMaxDevices = 1024;
    // A device's ProbeMatches read this soon after its Bye answered a probe sent before the Bye:
    // the two come in on different sockets, so the older one may be read second. It does not
    // bring the device back; its Hello does.
    static constexpr Clock::duration kByeHolds = std::chrono::seconds(2);

    // True when the set changed. A description with an older MetadataVersion than the one
    // kept does not replace it; one without XAddrs keeps the known ones (a Hello may carry
    // none). `at`: when the message was read.
    bool Apply(const DiscoveryMessage& message, Clock::time_point at = Clock::now());
    const std::vector<OnvifDevice>& Devices() const { return m_devices; }

private:
    bool Add(const OnvifDevice& device);
    bool Remove(const OnvifDevice& device);

    std::vector<OnvifDevice> m_devices;
    // Endpoint and time of the Byes that still hold; bounded.
    std::vector<std::pair<std::string, Clock::time_point>> m_byes;
};
