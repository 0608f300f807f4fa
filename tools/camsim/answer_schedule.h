// When the cameras answer probes that ask for their answers spread over a window: each camera
// answers such a probe once, at a random moment within the window, and while its answer on a
// channel is pending it covers every further probe of that channel.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <queue>
#include <random>
#include <vector>

namespace camsim {

class AnswerSchedule {
public:
    using Clock = std::chrono::steady_clock;

    struct Due {
        Clock::time_point at;
        size_t camera;
        size_t channel;
        bool operator>(const Due& other) const { return at > other.at; }
    };

    AnswerSchedule(size_t cameras, size_t channels);

    // Plans camera's answer on channel within window from now; false when one is already
    // pending there.
    bool Plan(size_t camera, size_t channel, Clock::time_point now, Clock::duration window);
    bool Pending(size_t camera, size_t channel) const;
    // The answers due at now, earliest first; they are no longer pending.
    std::vector<Due> TakeDue(Clock::time_point now);
    std::optional<Clock::time_point> Next() const;

private:
    size_t cameras_;
    std::vector<bool> pending_;  // channel * cameras + camera
    std::priority_queue<Due, std::vector<Due>, std::greater<>> queue_;
    std::mt19937_64 random_{std::random_device{}()};
};

}  // namespace camsim
