#include "command_payload.h"

#include <cstring>
#include <string>

#include "veskor.h"

namespace veskor {
namespace {

template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    return std::string(field, ::strnlen(field, N));
}

// A text of at most width bytes; a text that fills the width has no room for its terminator
// and is refused by the body encoder rather than cut.
std::string BoundedText(const void* payload, std::size_t width) {
    const auto* text = static_cast<const char*>(payload);
    return std::string(text, ::strnlen(text, width));
}

wire::NetworkSettings NetworkFromPayload(const void* payload) {
    // The payload is a DeviceRecord from its ip field on.
    DeviceRecord record{};
    std::memcpy(reinterpret_cast<char*>(&record) + VESKOR_NETWORK_PAYLOAD_OFFSET, payload,
                sizeof record - VESKOR_NETWORK_PAYLOAD_OFFSET);
    wire::NetworkSettings network;
    network.ip = FieldText(record.ip);
    network.mask = FieldText(record.mask);
    network.mac = FieldText(record.mac);
    network.gateway = FieldText(record.gateway);
    network.dhcp = record.dhcp != 0;
    std::memcpy(network.opaque.data(), record.opaque, sizeof record.opaque);
    return network;
}

}  // namespace

std::optional<wire::CommandBody> BodyFromPayload(std::int32_t kind, const void* payload) {
    if (payload == nullptr) return std::nullopt;
    switch (kind) {
        case SetNetwork:
            return NetworkFromPayload(payload);
        case SetPort:
            return wire::PortSetting{BoundedText(payload, sizeof DeviceRecord::port)};
        case SetDeviceName:
            return wire::NameSetting{BoundedText(payload, sizeof DeviceRecord::name)};
        default:
            return std::nullopt;
    }
}

}  // namespace veskor
