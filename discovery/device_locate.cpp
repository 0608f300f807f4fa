#include "discovery/device_locate.h"

#include <condition_variable>
#include <mutex>

#include "base/text_field.h"
#include "discovery/answer_windows.h"

namespace {

constexpr auto kProbePeriod = std::chrono::seconds(1);
// Polled so that `stop` is seen while nothing answers.
constexpr auto kStopPoll = std::chrono::milliseconds(100);

struct Wanted {
    std::string id;
    // Every answer counts: a site of many cameras gets its answers spread, as in a search.
    AnswerWindows windows{std::chrono::milliseconds(VESKOR_ANSWER_WINDOW_MS)};
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<DeviceRecord> record;
};

int32_t OnAnswer(int32_t code, const char*, const void* record, void* context) {
    if (code != VESKOR_ANSWER || !record) return 0;
    auto* wanted = static_cast<Wanted*>(context);
    wanted->windows.AnswerHeard(std::chrono::steady_clock::now());
    const auto* device = static_cast<const DeviceRecord*>(record);
    if (FieldText(device->id) != wanted->id) return 0;
    std::lock_guard lock(wanted->mutex);
    if (!wanted->record) wanted->record = *device;
    wanted->answered.notify_all();
    return 0;
}

}  // namespace

std::optional<DeviceRecord> LocateDevice(const std::string& id, std::chrono::milliseconds limit,
                                         const std::atomic<bool>& stop) {
    Wanted wanted;
    wanted.id = id;
    VeskorHandle channels[2] = {nullptr, nullptr};
    VeskorCreate("239.255.255.250", 12109, 1, &channels[0]);
    VeskorCreate("255.255.255.255", 12222, 1, &channels[1]);
    for (VeskorHandle channel : channels)
        if (channel) VeskorSetSearchHandler(channel, OnAnswer, &wanted);

    const auto end = std::chrono::steady_clock::now() + limit;
    auto nextProbe = std::chrono::steady_clock::now();
    {
        std::unique_lock lock(wanted.mutex);
        while (!wanted.record && !stop && std::chrono::steady_clock::now() < end) {
            if (std::chrono::steady_clock::now() >= nextProbe) {
                lock.unlock();
                const auto window = std::chrono::duration_cast<std::chrono::milliseconds>(
                    wanted.windows.NextWindow());
                for (VeskorHandle channel : channels)
                    if (channel)
                        VeskorSearchWithin(channel, static_cast<std::uint16_t>(window.count()));
                wanted.windows.ProbeSent(std::chrono::steady_clock::now(), window);
                lock.lock();
                nextProbe += kProbePeriod;
            }
            wanted.answered.wait_for(lock, kStopPoll);
        }
    }
    // After this no callback runs: `wanted` may go.
    for (VeskorHandle channel : channels)
        if (channel) VeskorDestroy(channel);
    std::lock_guard lock(wanted.mutex);
    return wanted.record;
}
