/*
 * Keeps, for each store, when each answer digest was last heard. The store forgets all of them
 * whenever the process-wide search counter has moved past the value it last saw. Heard adds
 * entries under the lock, and Known drops stale ones before listing the digests.
 */
#include "heard_records.h"

namespace veskor {

std::atomic<std::uint64_t> HeardRecords::s_search{0};

void HeardRecords::BeginSearch() {
    ++s_search;
}

void HeardRecords::Update(Clock::time_point now) {
    if (m_search != s_search.load()) {
        m_search = s_search.load();
        m_heard.clear();
    }
    // Entries exactly kKnownFor old stay; only older ones are erased.
    std::erase_if(m_heard, [&](const auto& entry) { return now - entry.second > kKnownFor; });
}

void HeardRecords::Heard(std::uint64_t digest, Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    if (m_search != s_search.load()) Update(now);
    // Full: the old ones go when the next probe takes the known ones.
    if (m_heard.size() < kMaxRecords || m_heard.contains(digest)) m_heard[digest] = now;
}

std::vector<std::uint64_t> HeardRecords::Known(Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    Update(now);
    std::vector<std::uint64_t> digests;
    digests.reserve(m_heard.size());
    for (const auto& entry : m_heard) digests.push_back(entry.first);
    return digests;
}

HeardRecords& ProcessHeardRecords() {
    static HeardRecords records;
    return records;
}

}  // namespace veskor
