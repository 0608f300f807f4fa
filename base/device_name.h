#pragma once
// The rules a camera keeps a device name by (docs/protocol.md, section 5): 1 to 40 bytes of
// well-formed UTF-8 without control characters (C0, DEL and C1) and without \ = " &, which the
// camera's own pages cannot hold. Checked before a name is sent, so that the reason can be told.

#include <optional>
#include <string>
#include <string_view>

// Why a camera would refuse `name` ("holds the control character U+0085", ...); nothing when
// it keeps it.
std::optional<std::string> DeviceNameProblem(std::string_view name);
