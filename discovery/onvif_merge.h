#pragma once
// One list of our cameras and the ONVIF devices: an ONVIF device whose XAddr host is the
// address of one of our cameras, or whose MAC in the neighbour table is that camera's MAC, is
// that camera's row, answering both; the others are rows of their own. A pure function of its
// inputs, so the page and orvane-cli list alike.

#include <vector>

#include "net/neighbour_table.h"
#include "onvif/onvif_message.h"
#include "veskor.h"

enum class DeviceSource {
    kVeskor,  // answered our search only
    kOnvif,   // answered WS-Discovery only
    kBoth,    // one of our cameras that is also an ONVIF device
};

// "veskor", "onvif" or "both": the word orvane-cli prints and the page's source column shows.
const char* SourceName(DeviceSource source);

struct MergedRow {
    DeviceSource source = DeviceSource::kVeskor;
    int camera = -1;  // index into the cameras given, -1 for an ONVIF-only row
    int onvif = -1;   // index into the ONVIF devices given, -1 when none
};

// Our cameras' rows first, in their order, then the ONVIF-only rows in theirs. Each ONVIF
// device joins at most one camera (the first that matches) and each camera at most one ONVIF
// device.
std::vector<MergedRow> MergeDevices(const std::vector<const DeviceRecord*>& cameras,
                                    const std::vector<OnvifDevice>& onvif,
                                    const NeighbourTable& neighbours);
