/*
 * Finds one endpoint by probing through watches on every adapter address. LocateOnvifDevice sends
 * a round of probes at once and every kProbePeriod after, and every kPoll it looks through the
 * watches' devices for the endpoint. It keeps the last description found and stops when `enough`
 * takes it, at the deadline or on `stop`, or at once when no watch opened.
 */
#include "onvif/onvif_locate.h"

#include <memory>
#include <thread>
#include <vector>

#include "net/system_sources.h"
#include "onvif/onvif_watch.h"

namespace {

constexpr auto kProbePeriod = std::chrono::milliseconds(500);
// Polled so that an answer and `stop` are seen soon.
constexpr auto kPoll = std::chrono::milliseconds(50);

std::optional<OnvifDevice> Heard(const std::vector<std::unique_ptr<OnvifWatch>>& watches,
                                 const std::string& endpoint) {
    for (const auto& watch : watches)
        for (OnvifDevice& device : watch->Devices())
            if (device.endpoint == endpoint) return std::move(device);
    return std::nullopt;
}

}  // namespace

std::optional<OnvifDevice> LocateOnvifDevice(const std::string& endpoint,
                                             const OnvifSighting& enough,
                                             std::chrono::milliseconds limit,
                                             const std::atomic<bool>& stop) {
    const std::vector<std::unique_ptr<OnvifWatch>> watches = OpenWatchesOnEveryAdapter();
    const auto end = std::chrono::steady_clock::now() + limit;
    auto nextProbe = std::chrono::steady_clock::now();
    std::optional<OnvifDevice> last;
    while (!watches.empty() && !stop && std::chrono::steady_clock::now() < end) {
        if (std::chrono::steady_clock::now() >= nextProbe) {
            for (const auto& watch : watches) watch->Probe();
            // Adding the period to the planned time rather than to now keeps the rounds 500 ms
            // apart however long the polling takes; with a limit of 3000 ms they go out near 0,
            // 500, and so on up to 2500 ms.
            nextProbe += kProbePeriod;
        }
        std::this_thread::sleep_for(kPoll);
        // A device set keeps the latest description of an endpoint.
        if (auto device = Heard(watches, endpoint)) {
            last = std::move(device);
            if (enough(*last)) break;
        }
    }
    return last;
}

std::vector<std::unique_ptr<OnvifWatch>> OpenWatchesOnEveryAdapter() {
    std::vector<std::unique_ptr<OnvifWatch>> watches;
    if (const auto adapters = SystemAdapterSource().ReadAdapters()) {
        for (const AdapterInfo& adapter : *adapters) {
            for (const AdapterAddress& address : adapter.addresses) {
                std::string error;  // an adapter without a watch is one place less to look
                if (auto watch = OpenOnvifWatch(address.address, nullptr, error))
                    watches.push_back(std::move(watch));
            }
        }
    }
    return watches;
}

bool HasXAddrOn(const OnvifDevice& device, const std::string& host) {
    for (const std::string& url : device.xaddrs) {
        std::string xaddrHost;
        std::uint16_t port = 0;
        // The host is compared as FormatAddress writes it, so `host` must be in that form to
        // match.
        if (XAddrIpv4(url, xaddrHost, port) && xaddrHost == host) return true;
    }
    return false;
}
