/*
 * Builds the DeviceCommand for set-network, set-name or set-port. Each command holds a makePayload
 * that returns a pointer to the bytes to send, given the device's found record. It also holds a
 * check comparing the device's later record with what was asked, and the requested settings. The
 * storage behind each pointer lives in a shared_ptr captured by the lambdas, so it outlives the
 * builder and stays valid as long as any copy of the command exists.
 */
#include "tools/cli/device_commands.h"

#include <cstring>
#include <memory>

#include "base/text_field.h"

DeviceCommand NetworkCommand(const std::optional<std::string>& ip,
                             const std::optional<std::string>& mask,
                             const std::optional<std::string>& gateway, bool dhcp) {
    // Every makePayload call rewrites this one record, and the returned pointer points into it.
    auto outgoing = std::make_shared<DeviceRecord>();
    return {.name = "set-network",
            .kind = SetNetwork,
            .makePayload =
                [=](const DeviceRecord& found) {
                    // With DHCP the current values go along, as the wizard sends them.
                    CopyToField(outgoing->ip, ip.value_or(found.ip));
                    // Values left unset fall back to the device's own, field by field.
                    CopyToField(outgoing->mask, mask.value_or(found.mask));
                    CopyToField(outgoing->gateway, gateway.value_or(found.gateway));
                    std::memcpy(outgoing->mac, found.mac, sizeof outgoing->mac);
                    outgoing->dhcp = dhcp ? 1 : 0;
                    std::memcpy(outgoing->opaque, found.opaque, sizeof outgoing->opaque);
                    // The payload starts at the record's ip field.
                    return static_cast<const void*>(outgoing->ip);
                },
            .check =
                [=](const DeviceRecord& now) {
                    // With DHCP the address is the server's choice.
                    if (dhcp) return DhcpDiffering(now);
                    // The fixed path dereferences all three optionals, so a caller without DHCP
                    // must give ip, mask and gateway.
                    return FixedAddressDiffering(now, *ip, *mask, *gateway);
                },
            .requested =
                dhcp ? CameraSettings{.dhcp = true}
                     : CameraSettings{.ip = *ip, .mask = *mask, .gateway = *gateway, .dhcp = false},
            .takesAddress = dhcp};
}

DeviceCommand NameCommand(const std::string& name) {
    // Held in a shared_ptr so that c_str stays valid after this function returns.
    auto sent = std::make_shared<std::string>(name);
    return {.name = "set-name",
            .kind = SetDeviceName,
            .makePayload =
                [sent](const DeviceRecord&) { return static_cast<const void*>(sent->c_str()); },
            .check = [sent](const DeviceRecord& now) { return NameDiffering(now, *sent); },
            .requested = CameraSettings{.name = name}};
}

DeviceCommand PortCommand(int port) {
    struct PortField {
        // Sized like DeviceRecord's port field. For example, 8080 is stored as the text "8080".
        char text[sizeof DeviceRecord::port]{};
    };
    auto field = std::make_shared<PortField>();
    const std::string text = std::to_string(port);
    CopyToField(field->text, text);
    return {.name = "set-port",
            .kind = SetPort,
            .makePayload =
                [field](const DeviceRecord&) { return static_cast<const void*>(field->text); },
            .check = [text](const DeviceRecord& now) { return PortDiffering(now, text); },
            .requested = CameraSettings{.port = text}};
}
