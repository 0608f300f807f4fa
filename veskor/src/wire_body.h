#pragma once
// The bodies of the three command kinds, fixed in size per kind:
//   SetNetwork (1)    ip 16 | mask 16 | mac 18 | gateway 16 | dhcp 32 bit | opaque 16   (86)
//   SetPort (2)       port 18                                                          (18)
//   SetDeviceName (5) name 41, UTF-8                                                   (41)
// Texts are zero-padded and always hold a terminating zero within their field.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace veskor::wire {

struct NetworkSettings {
    std::string ip;
    std::string mask;
    std::string mac;
    std::string gateway;
    bool dhcp = false;
    std::array<std::uint8_t, 16> opaque{};
};

struct PortSetting {
    std::string port;  // decimal text
};

struct NameSetting {
    std::string name;  // UTF-8, at most 40 bytes
};

using CommandBody = std::variant<NetworkSettings, PortSetting, NameSetting>;

// The body size of a kind; nothing for an unknown kind.
std::optional<std::size_t> BodySize(std::uint32_t kind);
// Nothing when a text does not fit its field.
std::optional<std::vector<std::uint8_t>> EncodeBody(const CommandBody& body);
// Nothing for an unknown kind, a body of the wrong size or a text without its terminating zero.
std::optional<CommandBody> DecodeBody(std::uint32_t kind, std::span<const std::uint8_t> bytes);

}  // namespace veskor::wire
