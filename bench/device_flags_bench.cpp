// The device list's flags while a search lists N cameras one answer at a time, as orvane-cli
// search does: the table kept per report (discovery/device_flags.h) against recomputing the
// whole list at every report. CPU per camera should stay flat as N grows.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "discovery/device_flags.h"

namespace {

// N cameras in the PC's subnet, one address in a hundred shared by two of them, every tenth on
// DHCP: conflicts exist, as on a real site, without making every row one.
std::vector<ListedDevice> Cameras(int count) {
    std::vector<ListedDevice> cameras;
    for (int i = 0; i < count; ++i) {
        const int host = i % 100 == 99 ? i - 1 : i;
        char ip[32], mac[32], id[16];
        std::snprintf(ip, sizeof ip, "10.77.%d.%d", 1 + host / 250, 1 + host % 250);
        std::snprintf(mac, sizeof mac, "02:0C:00:00:%02X:%02X", (i / 256) % 256, i % 256);
        std::snprintf(id, sizeof id, "CAM%05d", i);
        cameras.push_back({id, ip, {mac}, i % 10 == 0});
    }
    return cameras;
}

const std::vector<PcAddress> kPc = {{0x0A4D000A, 0xFFFF0000}};  // 10.77.0.10/16

void PerReport(benchmark::State& state) {
    const auto cameras = Cameras(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DeviceFlagTable table(kPc);
        for (const ListedDevice& camera : cameras) benchmark::DoNotOptimize(table.Take(camera));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PerReport)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// What a list did before: the flags of every camera again at each report.
void WholeListPerReport(benchmark::State& state) {
    const auto cameras = Cameras(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<ListedDevice> listed;
        for (const ListedDevice& camera : cameras) {
            listed.push_back(camera);
            benchmark::DoNotOptimize(ComputeDeviceFlags(listed, kPc));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(WholeListPerReport)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
