#pragma once
// Where an ONVIF device is now: WS-Discovery probes for one endpoint through every adapter of
// this PC, for a device that was just told to move (it has no search of the device list behind
// it any more).

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "onvif/onvif_message.h"
#include "onvif/onvif_watch.h"

// Whether a description heard is what the caller waits for.
using OnvifSighting = std::function<bool(const OnvifDevice&)>;

// Probes through every adapter (one round every 500 ms) until the device `endpoint` is heard
// with a description that `enough` takes, `limit` has passed or `stop` is set; the description
// last heard of that endpoint, or nothing when it was not heard. Blocks; any thread.
std::optional<OnvifDevice> LocateOnvifDevice(const std::string& endpoint,
                                             const OnvifSighting& enough,
                                             std::chrono::milliseconds limit,
                                             const std::atomic<bool>& stop);

// A watch on every IPv4 address of this PC's adapters, for probes through all of them; an
// address where none opens is one place less to look.
std::vector<std::unique_ptr<OnvifWatch>> OpenWatchesOnEveryAdapter();

// Whether one of the device's XAddrs has the IPv4 host `host`.
bool HasXAddrOn(const OnvifDevice& device, const std::string& host);
