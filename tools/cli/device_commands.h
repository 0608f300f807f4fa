#pragma once
// The commands of set-network, set-name and set-port for values already checked, each holding
// what it sends, so that one command run (RunDeviceCommand) serves those commands and assign.

#include <optional>
#include <string>

#include "tools/cli/command_common.h"

// New network settings: a fixed address, mask and gateway (empty: none), or DHCP, where the
// values not given are the device's own, as the wizard sends them.
DeviceCommand NetworkCommand(const std::optional<std::string>& ip,
                             const std::optional<std::string>& mask,
                             const std::optional<std::string>& gateway, bool dhcp);
// A new name (the camera's rules checked: base/device_name.h).
DeviceCommand NameCommand(const std::string& name);
// A new HTTP port, 1-65535.
DeviceCommand PortCommand(int port);
