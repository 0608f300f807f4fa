/*
 * Tracks which devices each simulated camera knows of, counting this process's cameras once they
 * send and strangers up to kMaxOthers, and turns that count into an answer window.
 */
#include "link_crowd.h"

#include <algorithm>

namespace camsim {

LinkCrowd::LinkCrowd(std::vector<std::string> ownIds)
    : ownIds_(ownIds.begin(), ownIds.end()), ownSent_(ownIds.size(), false) {}

bool LinkCrowd::OwnSent(size_t camera) {
    if (ownSent_[camera]) return false;
    ownSent_[camera] = true;
    ++ownSentCount_;
    return true;
}

void LinkCrowd::Heard(std::string_view id) {
    // Our own cameras' broadcasts come back to us: they are counted when they leave.
    std::string key(id);
    if (ownIds_.contains(key) || others_.size() >= kMaxOthers) return;
    others_.insert(std::move(key));
}

size_t LinkCrowd::Known(size_t camera) const {
    // A camera that has not sent yet is not included in ownSentCount_, so it adds itself here.
    return ownSentCount_ + others_.size() + (ownSent_[camera] ? 0 : 1);
}

std::chrono::microseconds LinkCrowd::Window(size_t camera,
                                            std::chrono::microseconds perDevice) const {
    const size_t known = Known(camera);
    if (known < kCrowdFrom) return {};
    // At 80 µs per device, 100 devices give 8 ms, and 10000 would give 800 ms, which is capped to
    // 500.
    return std::min<std::chrono::microseconds>(perDevice * static_cast<long>(known), kMaxWindow);
}

}  // namespace camsim
