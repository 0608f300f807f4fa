// lab_search_time: how long a search takes from its first probe until every camera of a lab
// has been delivered. Run it inside a lab's PC namespace (bench/lab/run-search-bench does).
//
//   lab_search_time --cameras N --adapter ADDRESS [--runs R] [--interval MS] [--spread always]
//                   [--pace US]
//
// Each run opens both channels afresh and searches as the wizard does: ROUNDS times (5) a
// multicast probe, a pause of INTERVAL milliseconds, a broadcast probe; more rounds while not
// all N cameras have reached the search callbacks (up to 30 seconds). Each probe asks for the
// window the wizard's would (AnswerWindows: at once until a probe brought many answers, then
// spread and with the answers heard named as known), or with --spread always for answers spread
// over VESKOR_ANSWER_WINDOW_MS without known answers (VeskorSearch), as every probe did before.
// --pace asks a crowded link for its answers at US microseconds a device (VeskorSetAnswerPace),
// as orvane-cli does.
// Then it waits for late answers before closing. At the end it prints the UDP receive-buffer errors
// of the namespace
// (/proc/net/snmp) that came during the runs: answers lost because the socket was full.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/lab/udp_counters.h"
#include "discovery/answer_windows.h"
#include "veskor.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kSpread(VESKOR_ANSWER_WINDOW_MS);

struct Delivered {
    explicit Delivered(size_t cameras) : cameras(cameras) {}
    const size_t cameras;
    std::mutex mutex;
    std::set<std::string> ids;
    std::optional<Clock::time_point> complete;  // when the last camera was delivered
    AnswerWindows windows{kSpread};
};

int32_t OnAnswer(int32_t, const char*, const void* record, void* context) {
    if (record == nullptr) return 0;
    auto* delivered = static_cast<Delivered*>(context);
    const auto* device = static_cast<const DeviceRecord*>(record);
    const std::string id(device->id, strnlen(device->id, sizeof device->id));
    delivered->windows.AnswerHeard(Clock::now(), id);
    std::lock_guard lock(delivered->mutex);
    delivered->ids.insert(id);
    if (!delivered->complete && delivered->ids.size() >= delivered->cameras)
        delivered->complete = Clock::now();
    return 0;
}

// Milliseconds until `cameras` distinct ids were delivered; negative when they never were.
double OneRun(size_t cameras, int intervalMs, int rounds, bool spreadAlways) {
    VeskorHandle multicast = nullptr;
    VeskorHandle broadcast = nullptr;
    if (VeskorCreate("239.255.255.250", 12109, 5, &multicast) != 0 ||
        VeskorCreate("255.255.255.255", 12222, 5, &broadcast) != 0) {
        std::fprintf(stderr, "lab_search_time: cannot open the channels\n");
        std::exit(1);
    }
    Delivered delivered(cameras);
    VeskorSetSearchHandler(multicast, &OnAnswer, &delivered);
    VeskorSetSearchHandler(broadcast, &OnAnswer, &delivered);

    // Returns the window the probe asked for.
    const auto probe = [&](VeskorHandle channel) {
        const auto window = spreadAlways ? kSpread
                                         : std::chrono::duration_cast<std::chrono::milliseconds>(
                                               delivered.windows.NextWindow());
        // Every probe spread as before: no known answers, which a search with no plain probe
        // would take from the run before.
        if (spreadAlways)
            VeskorSearch(channel);
        else
            VeskorSearchWithin(channel, static_cast<uint16_t>(window.count()));
        delivered.windows.ProbeSent(Clock::now(), window);
        return window;
    };
    const auto complete = [&] {
        std::lock_guard lock(delivered.mutex);
        return delivered.complete;
    };
    const auto start = Clock::now();
    const auto limit = start + std::chrono::seconds(30);
    for (int round = 0; (round < rounds || !complete()) && Clock::now() < limit; ++round) {
        const bool atOnce = probe(multicast) == std::chrono::milliseconds(0);
        const auto pauseEnd = Clock::now() + std::chrono::milliseconds(intervalMs);
        // As the wizard: a big site's burst is followed by the spread probe at once.
        if (atOnce && delivered.windows.AwaitSpread(pauseEnd)) probe(multicast);
        std::this_thread::sleep_until(pauseEnd);
        probe(broadcast);
    }
    // Answers spread over a window still come after the last probe.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    VeskorDestroy(multicast);
    VeskorDestroy(broadcast);
    const auto end = complete();
    if (!end) return -1;
    return std::chrono::duration<double, std::milli>(*end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    size_t cameras = 0;
    int runs = 10;
    int intervalMs = 200;
    int rounds = 5;
    std::string adapter;
    bool spreadAlways = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--cameras")
            cameras = std::strtoul(argv[i + 1], nullptr, 10);
        else if (option == "--runs")
            runs = std::atoi(argv[i + 1]);
        else if (option == "--rounds")
            rounds = std::atoi(argv[i + 1]);
        else if (option == "--interval")
            intervalMs = std::atoi(argv[i + 1]);
        else if (option == "--adapter")
            adapter = argv[i + 1];
        else if (option == "--spread")
            spreadAlways = std::string(argv[i + 1]) == "always";
        else if (option == "--pace")
            VeskorSetAnswerPace(static_cast<uint16_t>(std::atoi(argv[i + 1])));
    }
    if (cameras == 0 || adapter.empty() || runs < 1 || intervalMs < 1 || rounds < 1) {
        std::fprintf(stderr,
                     "usage: lab_search_time --cameras N --adapter ADDRESS [--runs R] "
                     "[--interval MS] [--rounds K] [--spread always] [--pace US]\n");
        return 2;
    }
    AddressBlock block{};
    std::snprintf(block.address[0], sizeof block.address[0], "%s", adapter.c_str());
    VeskorSetLocalInterface(&block, 1);

    std::vector<double> times;
    const long long errorsBefore = ReceiveBufferErrors();
    for (int run = 0; run < runs; ++run) {
        const double ms = OneRun(cameras, intervalMs, rounds, spreadAlways);
        if (ms < 0) {
            std::fprintf(stderr, "run %d: not every camera was delivered within 30 s\n", run + 1);
            return 1;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "cameras %zu, runs %d%s: first probe to last camera delivered: min %.1f ms, "
        "median %.1f ms, max %.1f ms\n",
        cameras, runs, spreadAlways ? " (every probe spread)" : "", times.front(),
        times[times.size() / 2], times.back());
    std::printf("UDP receive buffer errors during the runs: %lld\n",
                ReceiveBufferErrors() - errorsBefore);
    return 0;
}
