/*
 * Validates the typed network settings in page order, stopping at the first problem, and builds
 * the confirmation lines of what an apply changes. CheckSettingsInput parses the address and mask,
 * tests the address and any gateway against the mask with IsHost, and parses the port only when it
 * differs from the camera's. ChangedSettings compares each requested field with the camera's
 * current one, showing absent and empty values alike as "(none)".
 */
#include "configure/settings_checks.h"

#include "base/settings.h"
#include "net/address_checks.h"
#include "net/address_text.h"

namespace {

constexpr std::uint32_t kFirstMulticast = 0xE0000000u;  // 224.0.0.0

bool IsEmptyAddress(const std::string& text) {
    return text.empty() || text == "0.0.0.0";
}

// A host of the subnet of `mask`: neither the subnet's own address nor its broadcast address.
bool IsHost(std::uint32_t address, std::uint32_t mask) {
    const std::uint32_t hostBits = ~mask;
    const std::uint32_t host = address & hostBits;
    return host != 0 && host != hostBits && address < kFirstMulticast && (address >> 24) != 0;
}

std::string Shown(const std::optional<std::string>& value) {
    return value && !value->empty() ? *value : "(none)";
}

}  // namespace

std::optional<InputProblem> CheckSettingsInput(const SettingsInput& input) {
    if (!input.dhcp) {
        const auto address = ParseAddressText(input.ip);
        if (!address)
            return InputProblem{
                SettingsField::kAddress,
                TextKey("IP address: enter four numbers from 0 to 255 separated by dots.")};
        const auto mask = ParseAddressText(input.mask);
        // Both tests must pass: the parsed value feeds the host and gateway checks below, and
        // IsMaskValid judges the typed text.
        if (!mask || !IsMaskValid(input.mask.c_str()))
            return InputProblem{
                SettingsField::kMask,
                TextKey("Subnet mask: enter a subnet mask whose one bits are contiguous from "
                        "the left, such as 255.255.255.0.")};
        if (!IsHost(*address, *mask))
            return InputProblem{
                SettingsField::kAddress,
                TextKey("IP address: this is not an address for a device in its subnet "
                        "(the subnet's own or broadcast address, or a multicast one).")};
        if (!IsEmptyAddress(input.gateway)) {
            const auto gateway = ParseAddressText(input.gateway);
            if (!gateway || (*gateway & *mask) != (*address & *mask) || !IsHost(*gateway, *mask) ||
                *gateway == *address)
                return InputProblem{
                    SettingsField::kGateway,
                    TextKey("Gateway: leave it empty or enter another address inside the "
                            "new subnet.")};
        }
    }
    // Only a port that differs from the camera's current text is parsed, so an unchanged value
    // passes as is; this check also runs with DHCP on.
    if (input.port != input.currentPort && !ParsePortText(input.port))
        return InputProblem{SettingsField::kPort, TextKey("Port: enter a number from 1 to 65535.")};
    return std::nullopt;
}

std::vector<SettingChange> ChangedSettings(const CameraSettings& before,
                                           const CameraSettings& requested) {
    std::vector<SettingChange> changes;
    auto text = [&changes](const char* label, const std::optional<std::string>& was,
                           const std::optional<std::string>& will) {
        // A field absent from the request adds no line. A present one adds a line only when the
        // shown texts differ, so an unset value and an empty one count as equal and produce
        // nothing.
        if (will && Shown(was) != Shown(will)) changes.push_back({label, Shown(was), Shown(will)});
    };
    auto onOff = [](const std::optional<bool>& value) {
        return value ? (*value ? "on" : "off") : "(none)";
    };
    // The optionals are compared directly: a requested DHCP adds a line when the camera's value is
    // different or unknown.
    if (requested.dhcp && requested.dhcp != before.dhcp)
        changes.push_back({TextKey("DHCP"), onOff(before.dhcp), onOff(requested.dhcp)});
    text(TextKey("IP address"), before.ip, requested.ip);
    text(TextKey("Subnet mask"), before.mask, requested.mask);
    text(TextKey("Gateway"), before.gateway, requested.gateway);
    text(TextKey("Port"), before.port, requested.port);
    text(TextKey("Name"), before.name, requested.name);
    return changes;
}
