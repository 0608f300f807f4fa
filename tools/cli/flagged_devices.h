#pragma once
// The devices one orvane-cli search lists, with their flags (discovery/device_flags.h). Each
// device is listed as it first answered; a later report (another device, another MAC address
// answering to a known id) can change the flags of devices listed earlier, whose lines are
// then printed again.

#include <cstddef>
#include <vector>

#include "discovery/device_flags.h"
#include "tools/cli/cli_session.h"

class FlaggedDevices {
public:
    explicit FlaggedDevices(std::vector<PcAddress> pc) : m_flags(std::move(pc)) {}

    struct Line {
        const FoundDevice* device;  // valid until the next Take
        DeviceFlags flags;
    };
    // Takes a report of the search and returns the lines to print: the reported device when it
    // is new or its flags changed, then every earlier one whose flags changed. The work is the
    // same whatever the number of devices listed before.
    std::vector<Line> Take(const FoundDevice& report);
    // The devices listed, in the order of their first answer.
    const std::vector<FoundDevice>& Devices() const { return m_devices; }

private:
    DeviceFlagTable m_flags;
    std::vector<FoundDevice> m_devices;  // in m_flags' order
};
