// What a simulated ONVIF camera says on WS-Discovery: its ProbeMatch, Hello and Bye.
#pragma once

#include <string>

#include "camera.h"

namespace camsim {

// The hardware the cameras name in their scopes and as their model.
constexpr const char* kOnvifHardware = "CamSim-ONVIF";

// The camera's lasting endpoint address, "urn:uuid:..." made from its id.
std::string OnvifEndpoint(const CameraSettings& camera);

// The answer to the probe with MessageID `probeId`.
std::string OnvifProbeMatches(const CameraSettings& camera, const std::string& probeId);
// The announcement of a camera that comes up.
std::string OnvifHello(const CameraSettings& camera);
// The announcement of a camera that goes away.
std::string OnvifBye(const CameraSettings& camera);

}  // namespace camsim
