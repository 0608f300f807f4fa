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

namespace camsim {

class WebServer {
public:
    WebServer(CameraSet& cameras, const Behaviour& behaviour);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // (Re)binds the camera's listener to ip:port; the old one closes only when the new one
    // is bound. False with a reason in `error` when the address or port cannot be taken.
    bool Listen(size_t camera, const std::string& ip, uint16_t port, std::string& error);

    void Start();
    void Stop();

private:
    void AcceptLoop();
    void Serve(int connection, size_t camera);
    void Wake();
    bool Pause(int milliseconds) const;  // false when stopping

    CameraSet& cameras_;
    const Behaviour& behaviour_;
    std::mutex mutex_;
    std::vector<int> listeners_;  // per camera; -1 when it has none
    int wakePipe_[2] = {-1, -1};
    std::thread acceptThread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
};

}  // namespace camsim
