#include "discovery/answer_windows.h"

#include <algorithm>

void AnswerWindows::Reset() {
    std::lock_guard lock(m_mutex);
    m_firstProbe.reset();
    m_lastProbe.reset();
    m_firstAnswer.reset();
}

void AnswerWindows::ProbeSent(Clock::time_point at) {
    std::lock_guard lock(m_mutex);
    if (!m_firstProbe) m_firstProbe = at;
    m_lastProbe = std::max(m_lastProbe.value_or(at), at);
}

void AnswerWindows::AnswerHeard(Clock::time_point at) {
    std::lock_guard lock(m_mutex);
    // An answer before the first probe is another PC's search: it says nothing of ours.
    if (!m_firstAnswer && m_firstProbe && at >= *m_firstProbe) m_firstAnswer = at;
}

AnswerWindows::Clock::duration AnswerWindows::RoundTrip() const {
    if (!m_firstAnswer) return kMinRoundTrip;
    return std::clamp<Clock::duration>(*m_firstAnswer - *m_firstProbe, kMinRoundTrip,
                                       kMaxRoundTrip);
}

AnswerWindows::Clock::duration AnswerWindows::Tail() const {
    std::lock_guard lock(m_mutex);
    return m_window + RoundTrip();
}

std::optional<AnswerWindows::Clock::time_point> AnswerWindows::End() const {
    std::lock_guard lock(m_mutex);
    if (!m_lastProbe) return std::nullopt;
    return *m_lastProbe + m_window + RoundTrip();
}
