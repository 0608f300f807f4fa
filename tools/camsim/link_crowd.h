// How crowded the cameras' link is, as each camera hears it: every camera of this process hears
// what the others send to the link, and every answer from a device of another process that
// reaches the discovery channels. A camera that knows of many devices spreads its answer to a
// plain probe over a window that grows with their number, so that the first search of a big site
// does not overflow the receive buffer of the PC.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace camsim {

class LinkCrowd {
public:
    // From this many devices on the link (the camera itself included) answers are spread.
    static constexpr size_t kCrowdFrom = 64;
    static constexpr std::chrono::microseconds kPerDevice{80};
    static constexpr std::chrono::milliseconds kMaxWindow{500};
    // Devices of other processes remembered at most: a flood of made-up ids costs no more.
    static constexpr size_t kMaxOthers = 65536;

    explicit LinkCrowd(std::vector<std::string> ownIds);

    // Camera `camera` of this process sent something to the link; true the first time.
    bool OwnSent(size_t camera);
    // An answer with this id reached the discovery channels.
    void Heard(std::string_view id);
    // The devices `camera` knows of, itself included.
    size_t Known(size_t camera) const;
    // How long after a plain probe `camera` may answer it, at perDevice for every device it
    // knows of (a paced probe asks for its own): nothing below kCrowdFrom devices.
    std::chrono::microseconds Window(size_t camera,
                                     std::chrono::microseconds perDevice = kPerDevice) const;

private:
    std::unordered_set<std::string> ownIds_;
    std::vector<bool> ownSent_;
    size_t ownSentCount_ = 0;
    std::unordered_set<std::string> others_;
};

}  // namespace camsim
