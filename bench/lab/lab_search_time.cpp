// lab_search_time: how long a search takes from its first probe until every camera of a lab
// has been delivered. Run it inside a lab's PC namespace (bench/lab/run-search-bench does).
//
//   lab_search_time --cameras N --adapter ADDRESS [--runs R] [--interval MS]
//
// Each run opens both channels afresh and probes as the wizard does: a multicast probe, a
// pause of INTERVAL milliseconds, a broadcast probe, over and over, until N distinct cameras
// have reached the search callbacks (or 30 seconds pass).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "veskor.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Delivered {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::string> ids;
};

int32_t OnAnswer(int32_t, const char*, const void* record, void* context) {
    if (record == nullptr) return 0;
    auto* delivered = static_cast<Delivered*>(context);
    const auto* device = static_cast<const DeviceRecord*>(record);
    {
        std::lock_guard lock(delivered->mutex);
        delivered->ids.emplace(device->id, strnlen(device->id, sizeof device->id));
    }
    delivered->changed.notify_all();
    return 0;
}

// Milliseconds until `cameras` distinct ids were delivered; negative when they never were.
double OneRun(size_t cameras, int intervalMs) {
    VeskorHandle multicast = nullptr;
    VeskorHandle broadcast = nullptr;
    if (VeskorCreate("239.255.255.250", 12109, 5, &multicast) != 0 ||
        VeskorCreate("255.255.255.255", 12222, 5, &broadcast) != 0) {
        std::fprintf(stderr, "lab_search_time: cannot open the channels\n");
        std::exit(1);
    }
    Delivered delivered;
    VeskorSetSearchHandler(multicast, &OnAnswer, &delivered);
    VeskorSetSearchHandler(broadcast, &OnAnswer, &delivered);

    const auto start = Clock::now();
    const auto limit = start + std::chrono::seconds(30);
    bool complete = false;
    while (!complete && Clock::now() < limit) {
        VeskorSearch(multicast);
        std::unique_lock lock(delivered.mutex);
        complete = delivered.changed.wait_for(lock, std::chrono::milliseconds(intervalMs),
                                              [&] { return delivered.ids.size() >= cameras; });
        lock.unlock();
        if (!complete) VeskorSearch(broadcast);
    }
    const auto end = Clock::now();
    VeskorDestroy(multicast);
    VeskorDestroy(broadcast);
    if (!complete) return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    size_t cameras = 0;
    int runs = 10;
    int intervalMs = 200;
    std::string adapter;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--cameras")
            cameras = std::strtoul(argv[i + 1], nullptr, 10);
        else if (option == "--runs")
            runs = std::atoi(argv[i + 1]);
        else if (option == "--interval")
            intervalMs = std::atoi(argv[i + 1]);
        else if (option == "--adapter")
            adapter = argv[i + 1];
    }
    if (cameras == 0 || adapter.empty() || runs < 1 || intervalMs < 1) {
        std::fprintf(stderr,
                     "usage: lab_search_time --cameras N --adapter ADDRESS [--runs R] "
                     "[--interval MS]\n");
        return 2;
    }
    AddressBlock block{};
    std::snprintf(block.address[0], sizeof block.address[0], "%s", adapter.c_str());
    VeskorSetLocalInterface(&block, 1);

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const double ms = OneRun(cameras, intervalMs);
        if (ms < 0) {
            std::fprintf(stderr, "run %d: not every camera was delivered within 30 s\n", run + 1);
            return 1;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "cameras %zu, runs %d: first probe to last camera delivered: min %.1f ms, "
        "median %.1f ms, max %.1f ms\n",
        cameras, runs, times.front(), times[times.size() / 2], times.back());
    return 0;
}
