#pragma once
// When a search has heard all it asked for. A device may answer a probe at any moment within
// the answer window after the probe reaches it, and the answer then takes the link's way back:
// a search ends only once its last probe's window and the round trip have passed. The round
// trip is taken from the search itself: no answer can come sooner after the first probe than
// the link carries it there and back. Safe to use from any thread.

#include <chrono>
#include <mutex>
#include <optional>

class AnswerWindows {
public:
    using Clock = std::chrono::steady_clock;
    // The round trip assumed before anything answered (a local link and a busy PC), and the
    // most ever assumed.
    static constexpr Clock::duration kMinRoundTrip = std::chrono::milliseconds(100);
    static constexpr Clock::duration kMaxRoundTrip = std::chrono::seconds(2);

    explicit AnswerWindows(Clock::duration window) : m_window(window) {}

    // Forgets the probes and answers of an earlier search.
    void Reset();
    void ProbeSent(Clock::time_point at);
    void AnswerHeard(Clock::time_point at);

    // The window and the round trip: how long after a probe its answers may still come.
    Clock::duration Tail() const;
    // When the last probe's answers have all come in; nothing before the first probe.
    std::optional<Clock::time_point> End() const;

private:
    Clock::duration RoundTrip() const;  // with m_mutex held

    const Clock::duration m_window;
    mutable std::mutex m_mutex;
    std::optional<Clock::time_point> m_firstProbe;
    std::optional<Clock::time_point> m_lastProbe;
    std::optional<Clock::time_point> m_firstAnswer;
};
