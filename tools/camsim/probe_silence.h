// Which cameras keep silent for the probes that follow a probe naming their answers as known,
// or a paced probe they answered: the PC sends them right after, from the same address and port,
// for the devices that do not read those forms.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace camsim {

class ProbeSilence {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kAfterCovering{100};

    ProbeSilence(size_t cameras, size_t channels);

    // A probe from `source` (its address and port) on `channel` named camera's answer, or had
    // it answered at its pace: that covers the plain and spread probes that follow.
    void Cover(size_t camera, size_t channel, uint64_t source, Clock::time_point now);
    // Whether a probe from `source` on `channel` finds the camera keeping silent.
    bool Silent(size_t camera, size_t channel, uint64_t source, Clock::time_point now) const;

private:
    struct Entry {
        Clock::time_point until{};
        uint64_t source = 0;
    };
    size_t cameras_;
    std::vector<Entry> entries_;  // channel * cameras + camera
};

}  // namespace camsim
