#pragma once
// When a search has heard all it asked for, and what each probe asks for. A device may answer a
// probe at any moment within the window the probe asks for, and the answer then takes the
// link's way back: a search ends only once every probe's window and the round trip have passed.
// The round trip is taken from the search itself: no answer can come sooner after the first
// probe than the link carries it there and back. Safe to use from any thread.
//
// A search's first probe asks for answers at once, so a few cameras are listed as fast as the
// link allows. Hundreds answering at once can overflow a receive buffer of the system's default
// size (it holds about a hundred answers): once one probe has brought kSpreadFrom answers, every
// later probe of the search asks for them spread over the window, and the search's later
// rounds hear whatever the first burst lost; the devices of such a site spread their answers
// over up to the window even when asked for them at once. Until something answers, the round trip
// is not known and may be far longer than assumed (a slow link): silence is waited for as long
// after the last probe as a spread probe asks, as every search did before its first probe went out
// at once.
//
// A search whose answers were lost (a busy PC's receive buffer overflowed) hears the devices
// that lost theirs in its later rounds; a device first heard after the last probe left shows
// that the rounds were too few, and the search then probes again (at most kMaxExtraRounds more).

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

class AnswerWindows {
public:
    using Clock = std::chrono::steady_clock;
    // The round trip assumed before anything answered (a local link and a busy PC), and the
    // most ever assumed.
    static constexpr Clock::duration kMinRoundTrip = std::chrono::milliseconds(100);
    static constexpr Clock::duration kMaxRoundTrip = std::chrono::seconds(2);
    // Answers to one probe that show a site large enough for its answers to be spread.
    static constexpr int kSpreadFrom = 32;
    // Rounds a search adds, one at a time, while its last probe brought a device not heard
    // before.
    static constexpr int kMaxExtraRounds = 5;

    // `window`: what a probe asks for once answers are spread.
    explicit AnswerWindows(Clock::duration window) : m_window(window) {}

    // Forgets the probes and answers of an earlier search.
    void Reset();
    // The window the next probe asks for: none until a probe has brought kSpreadFrom answers.
    Clock::duration NextWindow() const;
    // Waits until a probe has brought kSpreadFrom answers, or until `until`: whether one has.
    // A search whose probe asked for answers at once sends the next one as soon as that shows a
    // big site, instead of after its pause: devices that lost their answer in the first burst
    // then answer within the window from now.
    bool AwaitSpread(Clock::time_point until);
    // A probe that asked for `window` left at `at`.
    void ProbeSent(Clock::time_point at, Clock::duration window);
    // An answer of the device `id` came in at `at`.
    void AnswerHeard(Clock::time_point at, std::string_view id);
    // Whether a device was first heard after the last probe left.
    bool NewDeviceSinceLastProbe() const;

    // How long after the next probe its answers may still come: its window (the spread window
    // while nothing answered) and the round trip.
    Clock::duration Tail() const;
    // When every probe's answers have all come in; nothing before the first probe.
    std::optional<Clock::time_point> End() const;

private:
    Clock::duration RoundTrip() const;  // with m_mutex held

    const Clock::duration m_window;
    mutable std::mutex m_mutex;
    std::condition_variable m_spreadBegan;
    std::optional<Clock::time_point> m_firstProbe;
    std::optional<Clock::time_point> m_lastProbe;
    std::optional<Clock::time_point> m_lastWindowEnd;  // the latest probe time plus its window
    std::optional<Clock::time_point> m_firstAnswer;
    std::optional<Clock::time_point> m_lastNewDevice;
    std::unordered_set<std::string> m_devicesHeard;
    int m_answersSinceProbe = 0;
    bool m_spread = false;
};
