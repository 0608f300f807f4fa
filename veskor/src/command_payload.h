#pragma once
// Reads the payload that a caller of VeskorSendCommand passes for a kind.

#include <cstdint>
#include <optional>

#include "wire_body.h"

namespace veskor {

// Nothing for an unknown kind, a null payload, or a text that does not fit its field.
std::optional<wire::CommandBody> BodyFromPayload(std::int32_t kind, const void* payload);

}  // namespace veskor
