/*
 * Keeps one entry per camera and channel, at channel * cameras + camera; Cover overwrites it, and
 * Silent holds only for the same source within 100 ms of covering.
 */
#include "probe_silence.h"

namespace camsim {

ProbeSilence::ProbeSilence(size_t cameras, size_t channels)
    : cameras_(cameras), entries_(cameras * channels) {}

void ProbeSilence::Cover(size_t camera, size_t channel, uint64_t source, Clock::time_point now) {
    entries_[channel * cameras_ + camera] = {now + kAfterCovering, source};
}

bool ProbeSilence::Silent(size_t camera, size_t channel, uint64_t source,
                          Clock::time_point now) const {
    const Entry& entry = entries_[channel * cameras_ + camera];
    return now < entry.until && entry.source == source;
}

}  // namespace camsim
