// A camera as the search library carries it: the 484-byte record of its answers and replies.
#pragma once

#include <array>
#include <cstdint>

#include "camera.h"
#include "veskor.h"

namespace camsim {

DeviceRecord MakeRecord(const CameraSettings& settings);

// The camera's own bytes that a SetNetwork must bring back unchanged.
std::array<uint8_t, 16> OpaqueBytes(const CameraSettings& settings);

}  // namespace camsim
