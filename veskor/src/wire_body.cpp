/*
 * Encodes and decodes the fixed-size bodies of the three command kinds. EncodeBody picks the field
 * layout from the variant's alternative, refuses any text that leaves no room for its terminating
 * zero, and appends the fields through a ByteWriter. DecodeBody first requires the byte count to
 * equal BodySize(kind), which also rejects unknown kinds, then reads the fields with a ByteReader
 * and checks Ok() once at the end. Both directions use the same width constants, so the layouts
 * match.
 */
#include "wire_body.h"

#include "veskor.h"
#include "wire_bytes.h"

namespace veskor::wire {
namespace {

constexpr std::size_t kAddressWidth = 16;
constexpr std::size_t kMacWidth = 18;
constexpr std::size_t kPortWidth = 18;
constexpr std::size_t kNameWidth = 41;
constexpr std::size_t kOpaqueWidth = 16;
// ip, mask and gateway; mac; dhcp; opaque
constexpr std::size_t kNetworkBodySize = 3 * kAddressWidth + kMacWidth + 4 + kOpaqueWidth;

// Strictly shorter than the field, so a padded field keeps at least one zero byte: a name of 40
// bytes fits its 41-byte field, one of 41 does not.
bool Fits(const std::string& text, std::size_t width) {
    return text.size() < width;
}

}  // namespace

std::optional<std::size_t> BodySize(std::uint32_t kind) {
    switch (kind) {
        case SetNetwork:
            return kNetworkBodySize;
        case SetPort:
            return kPortWidth;
        case SetDeviceName:
            return kNameWidth;
        default:
            return std::nullopt;
    }
}

std::optional<std::vector<std::uint8_t>> EncodeBody(const CommandBody& body) {
    ByteWriter writer;
    if (const auto* network = std::get_if<NetworkSettings>(&body)) {
        if (!Fits(network->ip, kAddressWidth) || !Fits(network->mask, kAddressWidth) ||
            !Fits(network->mac, kMacWidth) || !Fits(network->gateway, kAddressWidth)) {
            return std::nullopt;
        }
        writer.Text(network->ip, kAddressWidth);
        writer.Text(network->mask, kAddressWidth);
        writer.Text(network->mac, kMacWidth);
        writer.Text(network->gateway, kAddressWidth);
        // Only 0 or 1 is written, but the decoder treats any nonzero value as true.
        writer.U32(network->dhcp ? 1 : 0);
        writer.Bytes(network->opaque);
    } else if (const auto* port = std::get_if<PortSetting>(&body)) {
        if (!Fits(port->port, kPortWidth)) return std::nullopt;
        writer.Text(port->port, kPortWidth);
    } else {
        const auto& name = std::get<NameSetting>(body).name;
        if (!Fits(name, kNameWidth)) return std::nullopt;
        writer.Text(name, kNameWidth);
    }
    return writer.Take();
}

std::optional<CommandBody> DecodeBody(std::uint32_t kind, std::span<const std::uint8_t> bytes) {
    // An unknown kind gives an empty optional, which never equals a size, so only the three known
    // kinds get past this check.
    if (BodySize(kind) != bytes.size()) return std::nullopt;
    ByteReader reader(bytes);
    CommandBody body;
    switch (kind) {
        case SetNetwork: {
            NetworkSettings network;
            network.ip = reader.Text(kAddressWidth);
            network.mask = reader.Text(kAddressWidth);
            network.mac = reader.Text(kMacWidth);
            network.gateway = reader.Text(kAddressWidth);
            network.dhcp = reader.U32() != 0;
            reader.Bytes(network.opaque.data(), network.opaque.size());
            body = network;
            break;
        }
        case SetPort:
            body = PortSetting{reader.Text(kPortWidth)};
            break;
        // Only SetDeviceName can reach here, because the size check has already rejected every
        // other kind.
        default:
            body = NameSetting{reader.Text(kNameWidth)};
            break;
    }
    if (!reader.Ok()) return std::nullopt;  // a text without its terminating zero
    return body;
}

}  // namespace veskor::wire
