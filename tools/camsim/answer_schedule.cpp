/*
 * Keeps pending answers in a min-heap ordered by due time, plus one flag per camera and channel.
 * Plan sets the flag and pushes one entry, and TakeDue pops the due entries and clears their
 * flags, so a camera holds at most one queued answer per channel.
 */
#include "answer_schedule.h"

#include <algorithm>

namespace camsim {

AnswerSchedule::AnswerSchedule(size_t cameras, size_t channels)
    : cameras_(cameras), pending_(cameras * channels, false) {}

bool AnswerSchedule::Plan(size_t camera, size_t channel, Clock::time_point now,
                          Clock::duration window) {
    if (Pending(camera, channel)) return false;
    pending_[channel * cameras_ + camera] = true;
    // A zero or negative window becomes one tick, so the offset is 0 and the answer is due at now.
    const auto ticks = std::max<Clock::rep>(window.count(), 1);
    std::uniform_int_distribution<Clock::rep> offset(0, ticks - 1);
    queue_.push({now + Clock::duration(offset(random_)), camera, channel});
    return true;
}

bool AnswerSchedule::Pending(size_t camera, size_t channel) const {
    return pending_[channel * cameras_ + camera];
}

std::vector<AnswerSchedule::Due> AnswerSchedule::TakeDue(Clock::time_point now) {
    std::vector<Due> due;
    while (!queue_.empty() && queue_.top().at <= now) {
        due.push_back(queue_.top());
        queue_.pop();
        pending_[due.back().channel * cameras_ + due.back().camera] = false;
    }
    return due;
}

std::optional<AnswerSchedule::Clock::time_point> AnswerSchedule::Next() const {
    if (queue_.empty()) return std::nullopt;
    return queue_.top().at;
}

}  // namespace camsim
