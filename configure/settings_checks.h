#pragma once
// The checks that the network settings page's entries pass before anything is sent, and the
// summary of what an apply will change. Texts are the English keys of the string file.

#include <optional>
#include <string>
#include <vector>

#include "base/change_log.h"

// The entries of the page's new settings as typed.
struct SettingsInput {
    std::string ip{}, mask{}, gateway{}, port{};
    std::string currentPort{};  // an unchanged port is the camera's own and is not checked
    bool dhcp = false;
};

enum class SettingsField { kAddress, kMask, kGateway, kPort };

struct InputProblem {
    SettingsField field;
    std::string text;  // names the field and what it must hold
};

// The first entry that cannot be sent, in the order of the fields on the page: an address of
// four decimal numbers 0-255 that is a host of its subnet (not its own or its broadcast address,
// not multicast); a mask with contiguous one bits; a gateway that is empty or a host of the new
// subnet other than the address; a port 1-65535. With DHCP only the port is checked.
std::optional<InputProblem> CheckSettingsInput(const SettingsInput& input);

// One line of the confirmation: a setting, what the camera has, what it will get.
struct SettingChange {
    std::string label;  // "IP address", "Subnet mask", "Gateway", "DHCP", "Port", "Name"
    std::string before, after;
};

// The settings that `requested` changes against `before` (a field not requested is kept; DHCP
// reads "on" or "off", an empty value "(none)").
std::vector<SettingChange> ChangedSettings(const CameraSettings& before,
                                           const CameraSettings& requested);
