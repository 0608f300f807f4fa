#pragma once
// What a camera shows against what it was asked for: the fields of its record (or of an ONVIF
// device's WS-Discovery answer) that differ from a command's values or a batch plan, and what
// the search after a pass concludes from them. orvane-cli and the wizard's pass over many
// cameras judge alike through these.

#include <optional>
#include <string>
#include <vector>

#include "base/change_log.h"
#include "configure/batch_plan.h"
#include "onvif/device_client.h"
#include "onvif/onvif_message.h"
#include "veskor.h"

struct ExpectedField {
    const char* name;
    std::string now;     // what the device's record shows
    std::string wanted;  // what the command asked for
};
// name=value (the value shown now) of every field that differs from its wanted value,
// separated by blanks; empty when all agree.
std::string Differing(const std::vector<ExpectedField>& fields);

// What the record shows that differs from a fixed address, mask and gateway (empty: none).
std::string FixedAddressDiffering(const DeviceRecord& now, const std::string& ip,
                                  const std::string& mask, const std::string& gateway);
// What differs from DHCP on (the address is the server's choice).
std::string DhcpDiffering(const DeviceRecord& now);
std::string NameDiffering(const DeviceRecord& now, const std::string& name);
std::string PortDiffering(const DeviceRecord& now, const std::string& port);

// What one of our cameras shows that differs from its plan, by the command that sets it; the
// port and the name only where the plan changes them.
struct PlanDifferences {
    std::string network, name, port;

    bool Empty() const { return network.empty() && name.empty() && port.empty(); }
    // All of them, separated by blanks.
    std::string Text() const;
};
PlanDifferences RecordDifferences(const PlannedSetting& setting, const DeviceRecord& now);

// What an ONVIF device shows in a WS-Discovery answer that differs from its plan (its mask and
// gateway do not show there); empty when it shows the rest.
std::string OnvifDifferences(const PlannedSetting& setting, const OnvifDevice& now);
// The change an ONVIF device's device service is sent for its plan (its interface token is the
// caller's to fill).
OnvifNetworkChange OnvifChangeOf(const PlannedSetting& setting);
// What a WS-Discovery answer that shows the plan tells of the device, for the change log's
// confirmation.
CameraSettings OnvifSettingsOf(const PlannedSetting& setting);

// What the search after a pass concludes of a camera that was sent its settings.
struct Verification {
    bool seen = false;      // it answered the search
    bool verified = false;  // ... showing what it was sent
    std::string message;    // "done and verified", "not confirmed: the camera now reports ..."
};
// `replied`: its reply said done (else no reply came); `differing`: what the search saw
// differ from what it was sent (empty: all of it), nothing when the camera did not answer.
Verification JudgeVerification(bool replied, const std::optional<std::string>& differing);
