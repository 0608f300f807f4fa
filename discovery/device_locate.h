#pragma once
// Where cameras are now: a search on discovery channels of its own, beside the device list
// page's, for cameras that were just sent commands (they may have taken the change, and moved,
// whether they replied or not).

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "veskor.h"

// Probes once a second until `heard` returns true, `limit` has passed or `stop` is set.
// `heard` runs on the calling thread with the record of every answer (each answer of each
// camera, so a camera's latest record comes last). `beside`, when given, runs on the calling
// thread right after each round of probes (`probed` true) and between answers at least every
// 100 ms, for a caller that watches more than our cameras; it ends the search too when it
// returns true. Blocks; any thread but a channel's.
void LocateDevices(std::chrono::milliseconds limit, const std::atomic<bool>& stop,
                   const std::function<bool(const DeviceRecord& answer)>& heard,
                   const std::function<bool(bool probed)>& beside = {});

// LocateDevices until the camera `id` answers: the record of its answer, or nothing.
std::optional<DeviceRecord> LocateDevice(const std::string& id, std::chrono::milliseconds limit,
                                         const std::atomic<bool>& stop);
