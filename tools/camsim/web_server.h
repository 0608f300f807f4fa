// The cameras' web ports: one listener per camera, bound to exactly that camera's address and
// port, served by one accept thread; each connection gets a short-lived thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camera_set.h"
#include "http_request.h"

namespace camsim {

class CameraControl;
struct OnvifFollowUp;

class WebServer {
public:
    WebServer(CameraSet& cameras, const Behaviour& behaviour);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // (Re)binds the camera's listener to ip:port; the old one closes only when the new one
    // is bound. False with a reason in `error` when the address or port cannot be taken.
    bool Listen(size_t camera, const std::string& ip, uint16_t port, std::string& error);

    // Where the ONVIF device service carries out its changes; without it the service is not
    // served (set before Start).
    void SetControl(CameraControl* control) { control_ = control; }

    void Start();
    void Stop();

private:
    void AcceptLoop();
    void Serve(int connection, size_t camera);
    // The answer of the ONVIF device service to a POST whose head is `request`; `pending` holds
    // what was read past the head. Runs the change the answer announced only once it is sent.
    void ServeOnvif(int connection, size_t camera, const HttpRequest& request, std::string pending);
    // A reboot: the camera's web port is away for `milliseconds`, then back with the change
    // the reboot carries out.
    void Restart(size_t camera, int milliseconds, const OnvifFollowUp& followUp);
    void Wake();
    bool Pause(int milliseconds) const;  // false when stopping

    CameraSet& cameras_;
    const Behaviour& behaviour_;
    CameraControl* control_ = nullptr;
    std::mutex mutex_;
    std::vector<int> listeners_;  // per camera; -1 when it has none
    int wakePipe_[2] = {-1, -1};
    std::thread acceptThread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
};

}  // namespace camsim
