// The WS-Discovery side of the cameras configured as ONVIF (onvif=also or only): a Hello for
// each when camsim starts, a ProbeMatch from each to every Probe heard on
// 239.255.255.250:3702 that asks for video transmitters or devices, and a Bye for each when
// camsim ends. Everything leaves from the camera's own address through the lab adapter, from
// port 3702 as most devices send it, or from a fresh ephemeral port each time as some do.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "camera_set.h"

namespace camsim {

class OnvifResponder {
public:
    // interface: the lab adapter everything leaves through; empty to follow the routes.
    // ephemeralPort: send from a port the system chooses for each message instead of 3702.
    OnvifResponder(CameraSet& cameras, std::string interface, bool ephemeralPort);
    ~OnvifResponder();
    OnvifResponder(const OnvifResponder&) = delete;
    OnvifResponder& operator=(const OnvifResponder&) = delete;

    // Whether any camera answers WS-Discovery.
    static bool Needed(const CameraSet& cameras);

    bool Open(std::string& error);
    // Sends the Hellos and starts answering probes.
    void Start();
    // Stops answering and sends the Byes.
    void Stop();

private:
    void Loop();
    void Announce(bool hello);
    void SendFrom(const CameraSettings& camera, const sockaddr_in& to, const std::string& text);

    CameraSet& cameras_;
    std::string interface_;
    uint16_t sourcePort_;
    std::vector<size_t> onvif_;  // the cameras that answer WS-Discovery
    int listener_ = -1;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
};

}  // namespace camsim
