/*
 * Keeps the device set in step with discovery messages: Apply walks each device of a message and,
 * by its kind, adds or refreshes it (ProbeMatches, Hello) or removes it (Bye). A Bye is remembered
 * with its time for kByeHolds, so a ProbeMatch read just after it cannot bring the device back,
 * while a Hello clears that memory at once. Add decides whether a description is new, newer or
 * only repeated, and Remove drops the endpoint's entry.
 */
#include "onvif/onvif_devices.h"

#include <algorithm>

namespace {

// Only the sent fields are compared; host, port and the named scopes follow from XAddrs and
// Scopes.
bool SameDescription(const OnvifDevice& a, const OnvifDevice& b) {
    return a.xaddrs == b.xaddrs && a.types == b.types && a.scopes == b.scopes &&
           a.metadataVersion == b.metadataVersion;
}

}  // namespace

bool OnvifDeviceSet::Apply(const DiscoveryMessage& message, Clock::time_point at) {
    // A Bye that no longer holds back answers need not be looked through.
    std::erase_if(m_byes, [&](const auto& bye) { return at - bye.second >= kByeHolds; });
    bool changed = false;
    for (const OnvifDevice& device : message.devices) {
        const auto bye = std::find_if(m_byes.begin(), m_byes.end(),
                                      [&](const auto& b) { return b.first == device.endpoint; });
        switch (message.kind) {
            case DiscoveryKind::kProbeMatches:
                if (bye != m_byes.end() && at - bye->second < kByeHolds) break;
                changed = Add(device) || changed;
                break;
            case DiscoveryKind::kHello:
                if (bye != m_byes.end()) m_byes.erase(bye);
                changed = Add(device) || changed;
                break;
            case DiscoveryKind::kBye:
                if (bye != m_byes.end()) m_byes.erase(bye);
                // Held Byes are bounded at kMaxDevices: the oldest gives way, so a stream of Byes
                // cannot grow the list.
                if (m_byes.size() == kMaxDevices) m_byes.erase(m_byes.begin());
                m_byes.emplace_back(device.endpoint, at);
                changed = Remove(device) || changed;
                break;
            case DiscoveryKind::kProbe:
                break;
        }
    }
    return changed;
}

bool OnvifDeviceSet::Add(const OnvifDevice& device) {
    auto known = std::find_if(m_devices.begin(), m_devices.end(),
                              [&](const OnvifDevice& d) { return d.endpoint == device.endpoint; });
    if (known == m_devices.end()) {
        if (m_devices.size() == kMaxDevices || !IsNetworkVideoDevice(device)) return false;
        m_devices.push_back(device);
        return true;
    }
    if (device.metadataVersion < known->metadataVersion || SameDescription(*known, device))
        return false;
    OnvifDevice updated = device;
    // A description without XAddrs keeps the known ones. Example: known version 3 with XAddrs and
    // a Hello of version 4 without them; the merged description replaces the known one only if it
    // still differs.
    if (updated.xaddrs.empty()) {
        updated.xaddrs = known->xaddrs;
        updated.host = known->host;
        updated.port = known->port;
    }
    if (SameDescription(*known, updated) || !IsNetworkVideoDevice(updated)) return false;
    *known = std::move(updated);
    return true;
}

bool OnvifDeviceSet::Remove(const OnvifDevice& device) {
    return std::erase_if(m_devices,
                         [&](const OnvifDevice& d) { return d.endpoint == device.endpoint; }) > 0;
}
