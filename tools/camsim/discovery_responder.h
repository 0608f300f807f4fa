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
#include "link_crowd.h"
#include "probe_silence.h"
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

    // How long after Start every camera has announced itself.
    static constexpr std::chrono::seconds kAnnounceWindow{1};

    bool Open(std::string& error);
    // Starts answering; every camera announces itself within kAnnounceWindow.
    void Start();
    // Returns once every camera has announced itself (or sent an answer before).
    void AwaitAnnouncements() const;
    void Stop();

private:
    struct Channel {
        int fd = -1;
        sockaddr_in destination{};  // the group or broadcast address and port
        size_t index = 0;           // in the answer schedule
    };

    void Loop();
    int PollTimeoutMs() const;
    // source: the sender's address and port, as ProbeSilence keys it.
    void HandleDatagram(const Channel& channel, std::span<const uint8_t> datagram, uint64_t source);
    void HandleProbe(const Channel& channel, const veskor::wire::Probe& probe, uint64_t source);
    // The digest of the camera's record that known answers name (at most kDigestLife old).
    uint64_t DigestOf(size_t camera, veskor::wire::Clock::time_point now);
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
    LinkCrowd crowd_;          // touched by the loop thread only
    AnswerSchedule schedule_;  // likewise
    ProbeSilence silence_;     // likewise
    static constexpr std::chrono::milliseconds kDigestLife{50};
    // Per camera: when its record's digest was worked out, and the digest; loop thread only.
    std::vector<std::pair<veskor::wire::Clock::time_point, uint64_t>> digests_;
    std::mt19937 linkRandom_{std::random_device{}()};  // likewise
    veskor::wire::Clock::time_point announcedBy_{};
    std::atomic<size_t> sentOnce_{0};  // cameras that have sent an answer to the link
    std::thread thread_;
    std::atomic<bool> stopping_{false};
};

}  // namespace camsim
