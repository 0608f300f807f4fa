// The ONVIF device service of the cameras with onvif=also or only: SOAP 1.2 over HTTP POST at
// the path of their XAddr. Reads the network settings, the device's clock and identity and its
// scopes; changes the address (or DHCP), the gateway, the HTTP port and the name scope; reboots.
// Every operation but GetSystemDateAndTime needs the camera's account, as a WS-Security
// UsernameToken (password digest) or by HTTP Digest.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "camera.h"
#include "camera_control.h"
#include "camera_set.h"
#include "http_request.h"
#include "wsse_token.h"

namespace camsim {

constexpr std::string_view kOnvifDevicePath = "/onvif/device_service";
// The largest request body read; nothing the device service takes comes near it.
constexpr size_t kMaxSoapBytes = 64 * 1024;

// What the camera does once its answer is on the wire: a new address or port would cut the
// connection that carries the answer. With a reboot, the network change is the one kept for it.
struct OnvifFollowUp {
    std::optional<NetworkChange> network;
    std::optional<uint16_t> port;
    bool reboot = false;
};

struct OnvifReply {
    std::string answer;  // the whole HTTP answer
    OnvifFollowUp followUp;
};

// The answer to one request for the device service of camera `camera`. The gateway and the
// scopes change at once; a new address, port or a reboot is left to the follow-up, after the
// values are checked as the change itself will check them.
OnvifReply AnswerOnvifRequest(const HttpRequest& request, std::string_view body, CameraSet& cameras,
                              size_t camera, const CameraControl& control,
                              const Behaviour& behaviour, DeviceTime now);

// Carries out what AnswerOnvifRequest left to follow its answer, but the reboot (the web
// server closes the port for the restart delay, calls this, and opens it again).
void ApplyOnvifFollowUp(CameraControl& control, size_t camera, const OnvifFollowUp& followUp);

// The device's clock: the machine's, set off by --onvif-clock-offset.
DeviceTime OnvifDeviceClock(const Behaviour& behaviour);

}  // namespace camsim
