/*
 * Tracks one search's probes and answers under a single mutex, to say what the next probe asks for
 * and when listening may stop. ProbeSent restarts the per-probe answer count. AnswerHeard counts
 * answers heard after the first probe, stamps each new id, and sets the spread state once one
 * probe has brought kSpreadFrom answers, which wakes AwaitSpread. Tail and End add the measured
 * round trip to the windows, and Reset clears everything.
 */
#include "discovery/answer_windows.h"

#include <algorithm>

void AnswerWindows::Reset() {
    std::lock_guard lock(m_mutex);
    m_firstProbe.reset();
    m_lastProbe.reset();
    m_lastWindowEnd.reset();
    m_firstAnswer.reset();
    m_lastNewDevice.reset();
    m_devicesHeard.clear();
    m_answersSinceProbe = 0;
    m_spread = false;
}

AnswerWindows::Clock::duration AnswerWindows::NextWindow() const {
    std::lock_guard lock(m_mutex);
    return m_spread ? m_window : Clock::duration::zero();
}

bool AnswerWindows::AwaitSpread(Clock::time_point until) {
    std::unique_lock lock(m_mutex);
    return m_spreadBegan.wait_until(lock, until, [this] { return m_spread; });
}

void AnswerWindows::ProbeSent(Clock::time_point at, Clock::duration window) {
    std::lock_guard lock(m_mutex);
    if (!m_firstProbe) m_firstProbe = at;
    // value_or(at) lets the first probe set both times; later probes only move them forward, even
    // when they are reported out of order.
    m_lastProbe = std::max(m_lastProbe.value_or(at), at);
    m_lastWindowEnd = std::max(m_lastWindowEnd.value_or(at + window), at + window);
    m_answersSinceProbe = 0;
}

void AnswerWindows::AnswerHeard(Clock::time_point at, std::string_view id) {
    std::lock_guard lock(m_mutex);
    // An answer before the first probe is another PC's search: it says nothing of ours.
    if (!m_firstProbe || at < *m_firstProbe) return;
    if (!m_firstAnswer) m_firstAnswer = at;
    if (m_devicesHeard.emplace(id).second) m_lastNewDevice = at;
    // The count restarts with every probe, so kSpreadFrom answers must follow a single probe; once
    // set, spread stays on until Reset.
    if (++m_answersSinceProbe >= kSpreadFrom && !m_spread) {
        m_spread = true;
        m_spreadBegan.notify_all();
    }
}

bool AnswerWindows::NewDeviceSinceLastProbe() const {
    std::lock_guard lock(m_mutex);
    return m_lastNewDevice && m_lastProbe && *m_lastNewDevice > *m_lastProbe;
}

AnswerWindows::Clock::duration AnswerWindows::RoundTrip() const {
    if (!m_firstAnswer) return kMinRoundTrip;
    // Measured from the first probe to the first answer: 40 ms gives kMinRoundTrip, 100 ms, and 3
    // s gives kMaxRoundTrip, 2 s.
    return std::clamp<Clock::duration>(*m_firstAnswer - *m_firstProbe, kMinRoundTrip,
                                       kMaxRoundTrip);
}

AnswerWindows::Clock::duration AnswerWindows::Tail() const {
    std::lock_guard lock(m_mutex);
    return (m_spread || !m_firstAnswer ? m_window : Clock::duration::zero()) + RoundTrip();
}

std::optional<AnswerWindows::Clock::time_point> AnswerWindows::End() const {
    std::lock_guard lock(m_mutex);
    if (!m_lastWindowEnd) return std::nullopt;
    Clock::time_point windowEnd = *m_lastWindowEnd;
    // Devices of a crowded link spread their answers to a plain probe too.
    if (!m_firstAnswer || m_spread) windowEnd = std::max(windowEnd, *m_lastProbe + m_window);
    return windowEnd + RoundTrip();
}
