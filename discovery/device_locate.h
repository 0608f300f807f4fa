#pragma once
// Where a camera is now: a search for one id on discovery channels of its own, beside the
// device list page's, for a camera that did not reply to a command (it may have taken the
// change, and moved, all the same).

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "veskor.h"

// Probes once a second until the camera `id` answers, `limit` has passed or `stop` is set; the
// record of its answer, or nothing. Blocks; any thread but a channel's.
std::optional<DeviceRecord> LocateDevice(const std::string& id, std::chrono::milliseconds limit,
                                         const std::atomic<bool>& stop);
