#pragma once
// The change log (base/change_log.h) seen from the search: a camera's settings as its record
// shows them, and the confirmation of earlier changes by the cameras a search found.

#include <string>
#include <vector>

#include "base/change_log.h"
#include "veskor.h"

// Address, mask, gateway, DHCP, web port and name as the record shows them.
CameraSettings RecordSettings(const DeviceRecord& record);

// ConfirmSeenCameras (base/change_log.h) for the cameras a search found.
bool ConfirmFoundChanges(const std::vector<DeviceRecord>& found, const std::string& by,
                         std::string& error);
