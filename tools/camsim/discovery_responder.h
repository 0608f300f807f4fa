// The cameras' side of the search library's two channels: answers probes, hands out command
// challenges and carries out proven commands. Everything a camera sends goes to the channel's
// group or broadcast address, so a PC in another subnet of the link hears it too.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "answer_schedule.h"
#include "camera_control.h"
#include "camera_set.h"
#include "wire_device.h"

namespace camsim {

class DiscoveryResponder {
public:
    // interface: the lab adapter everything leaves through; empty to follow the routes.
    DiscoveryResponder(CameraSet& cameras, CameraControl& control, const Behaviour& behaviour,
                       std::string interface);
    ~DiscoveryResponder();
    DiscoveryResponder(const DiscoveryResponder&) = delete;
    DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

    bool Open(std::string& error);
    void Start();
    void Stop();

private:
    struct Channel {
        int fd = -1;
        sockaddr_in destination{};  // the group or broadcast address and port
        size_t index = 0;           // in the answer schedule
    };

    void Loop();
    int PollTimeoutMs() const;
    void HandleDatagram(const Channel& channel, std::span<const uint8_t> datagram);
    void HandleProbe(const Channel& channel, const veskor::wire::Probe& probe);
    // A fresh draw of the slow link's delay for one datagram (--link-delay); 0 without one.
    std::chrono::milliseconds LinkDelay();
    void SendDueAnswers();
    void Answer(size_t camera, const Channel& channel);
    void Execute(size_t camera, const veskor::wire::CommandRequest& request,
                 const Channel& channel);
    uint16_t Carry(size_t camera, const veskor::wire::CommandBody& body);
    bool BindSender(size_t camera, std::string& error);
    void Send(size_t camera, const Channel& channel, const std::vector<uint8_t>& datagram);

    CameraSet& cameras_;
    CameraControl& control_;
    const Behaviour& behaviour_;
    std::string interface_;
    std::vector<veskor::wire::DeviceEndpoint> endpoints_;
    std::vector<int> senders_;  // per camera, bound to its current address
    std::vector<bool> ours_;    // per camera: it speaks our protocol (not ONVIF alone)
    Channel multicast_;
    Channel broadcast_{.fd = -1, .destination = {}, .index = 1};
    AnswerSchedule schedule_;                          // touched by the loop thread only
    std::mt19937 linkRandom_{std::random_device{}()};  // likewise
    std::thread thread_;
    std::atomic<bool> stopping_{false};
};

}  // namespace camsim
