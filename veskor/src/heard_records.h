#pragma once
// The records of the answers heard in the current search: what spread probes name as known
// answers. A search begins with a plain probe sent alone on any channel of the process, which
// makes every store forget; a record heard longer ago than kKnownFor is not named either, so a
// program that never sends a plain probe alone still hears every device again now and then.
// Thread-safe.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace veskor {

class HeardRecords {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kKnownFor = std::chrono::seconds(3);
    // A flood of made-up records costs no more than this many; the ones beyond are not named,
    // so those devices simply answer again.
    static constexpr std::size_t kMaxRecords = 65536;

    // A new search begins: every channel's store forgets what it heard.
    static void BeginSearch();
    void Heard(std::uint64_t digest, Clock::time_point now);
    // The digests heard in this search within kKnownFor before now.
    std::vector<std::uint64_t> Known(Clock::time_point now);

private:
    void Update(Clock::time_point now);  // with m_mutex held

    static std::atomic<std::uint64_t> s_search;  // the process's searches begun
    std::mutex m_mutex;
    std::uint64_t m_search = 0;
    std::unordered_map<std::uint64_t, Clock::time_point> m_heard;  // digest, when last heard
};

// The store of the process: an answer heard on one channel names the device on every channel,
// as it has reached the program.
HeardRecords& ProcessHeardRecords();

}  // namespace veskor
