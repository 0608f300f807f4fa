/*
 * Searches for cameras on two channels of its own, multicast and broadcast, that share one Wanted.
 * OnAnswer, called by the library, notes each answer in the windows and queues a copy under the
 * mutex. LocateDevices probes on a one-second schedule, drains that queue in batches and hands
 * each record to `heard` on the calling thread.
 */
#include "discovery/device_locate.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "base/text_field.h"
#include "discovery/answer_windows.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kProbePeriod = std::chrono::seconds(1);
// Polled so that `stop` is seen while nothing answers.
constexpr auto kStopPoll = std::chrono::milliseconds(100);

struct Wanted {
    // Every answer counts: a site of many cameras gets its answers spread, as in a search.
    AnswerWindows windows{std::chrono::milliseconds(VESKOR_ANSWER_WINDOW_MS)};
    std::mutex mutex;
    std::condition_variable answered;
    std::deque<DeviceRecord> answers;  // for the calling thread
};

// Anything but an answer that carries a record is ignored; the queue holds its own copy of the
// record.
int32_t OnAnswer(int32_t code, const char*, const void* record, void* context) {
    if (code != VESKOR_ANSWER || !record) return 0;
    auto* wanted = static_cast<Wanted*>(context);
    const auto& answer = *static_cast<const DeviceRecord*>(record);
    wanted->windows.AnswerHeard(Clock::now(), FieldText(answer.id));
    std::lock_guard lock(wanted->mutex);
    wanted->answers.push_back(answer);
    wanted->answered.notify_all();
    return 0;
}

}  // namespace

void LocateDevices(std::chrono::milliseconds limit, const std::atomic<bool>& stop,
                   const std::function<bool(const DeviceRecord& answer)>& heard,
                   const std::function<bool(bool probed)>& beside) {
    Wanted wanted;
    // A channel whose handle stays null is skipped alike for handlers, probes and destroying.
    VeskorHandle channels[2] = {nullptr, nullptr};
    VeskorCreate("239.255.255.250", 12109, 1, &channels[0]);
    VeskorCreate("255.255.255.255", 12222, 1, &channels[1]);
    for (VeskorHandle channel : channels)
        if (channel) VeskorSetSearchHandler(channel, OnAnswer, &wanted);

    const auto end = Clock::now() + limit;
    auto nextProbe = Clock::now();
    bool done = false;
    while (!done && !stop && Clock::now() < end) {
        // True on the first pass, since nextProbe starts at now. Stepping it by a fixed second
        // keeps the schedule from drifting, and a pass that comes late probes at once.
        const bool probed = Clock::now() >= nextProbe;
        if (probed) {
            const auto window =
                std::chrono::duration_cast<std::chrono::milliseconds>(wanted.windows.NextWindow());
            for (VeskorHandle channel : channels)
                if (channel)
                    VeskorSearchWithin(channel, static_cast<std::uint16_t>(window.count()));
            wanted.windows.ProbeSent(Clock::now(), window);
            nextProbe += kProbePeriod;
        }
        // Breaking here leaves any answers still queued unread by `heard`.
        if (beside && beside(probed)) break;
        std::deque<DeviceRecord> answers;
        {
            std::unique_lock lock(wanted.mutex);
            // At most 100 ms and never past `end`; once `end` has passed, the wait returns at
            // once.
            const auto wait = std::min<Clock::duration>(kStopPoll, end - Clock::now());
            wanted.answered.wait_for(lock, wait, [&] { return !wanted.answers.empty(); });
            // Taking the whole queue under the lock lets `heard` run without holding the mutex, so
            // OnAnswer is not kept waiting meanwhile.
            answers.swap(wanted.answers);
        }
        // The first true from `heard` ends the search, and the rest of that batch is dropped.
        for (const DeviceRecord& answer : answers)
            if ((done = heard(answer))) break;
    }
    // After this no callback runs: `wanted` may go.
    for (VeskorHandle channel : channels)
        if (channel) VeskorDestroy(channel);
}

std::optional<DeviceRecord> LocateDevice(const std::string& id, std::chrono::milliseconds limit,
                                         const std::atomic<bool>& stop) {
    std::optional<DeviceRecord> found;
    // With no `beside`, only the id decides: the first answer whose id text equals `id` is kept.
    LocateDevices(limit, stop, [&](const DeviceRecord& answer) {
        if (FieldText(answer.id) != id) return false;
        found = answer;
        return true;
    });
    return found;
}
