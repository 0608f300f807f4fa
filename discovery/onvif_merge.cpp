/*
 * Matches our cameras against ONVIF devices in one greedy pass: each camera takes the first
 * unjoined ONVIF device that SameDevice accepts, and the leftover devices follow as rows of their
 * own.
 */
#include "discovery/onvif_merge.h"

#include "base/text_field.h"

namespace {

bool SameDevice(const DeviceRecord& camera, const OnvifDevice& device,
                const NeighbourTable& neighbours) {
    // An empty host never matches, not even a camera whose ip is empty.
    if (device.host.empty()) return false;
    if (device.host == FieldText(camera.ip)) return true;
    const auto neighbour = neighbours.find(device.host);
    const std::string cameraMac = NormalMac(FieldText(camera.mac));
    // With no neighbour entry or no camera MAC, the MAC test fails.
    return neighbour != neighbours.end() && !cameraMac.empty() && neighbour->second == cameraMac;
}

}  // namespace

const char* SourceName(DeviceSource source) {
    switch (source) {
        case DeviceSource::kOnvif:
            return "onvif";
        case DeviceSource::kBoth:
            return "both";
        case DeviceSource::kVeskor:
            // kVeskor falls through to the return below, as any value outside the enum would.
            break;
    }
    return "veskor";
}

std::vector<MergedRow> MergeDevices(const std::vector<const DeviceRecord*>& cameras,
                                    const std::vector<OnvifDevice>& onvif,
                                    const NeighbourTable& neighbours) {
    std::vector<MergedRow> rows;
    std::vector<bool> joined(onvif.size(), false);
    for (std::size_t c = 0; c < cameras.size(); ++c) {
        // Cameras A and B, with ONVIF device X matching A and Y matching none, give {both,0,0},
        // {veskor,1,-1}, {onvif,-1,1}.
        MergedRow row{DeviceSource::kVeskor, static_cast<int>(c), -1};
        for (std::size_t o = 0; o < onvif.size(); ++o) {
            if (joined[o] || !SameDevice(*cameras[c], onvif[o], neighbours)) continue;
            joined[o] = true;
            row = {DeviceSource::kBoth, static_cast<int>(c), static_cast<int>(o)};
            break;
        }
        rows.push_back(row);
    }
    for (std::size_t o = 0; o < onvif.size(); ++o)
        if (!joined[o]) rows.push_back({DeviceSource::kOnvif, -1, static_cast<int>(o)});
    return rows;
}
