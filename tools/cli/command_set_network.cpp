// orvane-cli set-network ID --ip A --mask M --gateway G [--dhcp] --user U [--password P]

#include <arpa/inet.h>

#include <cstring>

#include "tools/cli/command_common.h"
#include "tools/cli/commands.h"

namespace {

template <std::size_t N>
void CopyText(char (&field)[N], const std::string& text) {
    std::strncpy(field, text.c_str(), N - 1);
}

bool IsAddress(const std::string& text) {
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

}  // namespace

int RunSetNetwork(Arguments& arguments) {
    const bool dhcp = arguments.Flag("dhcp");
    // With DHCP the device ignores these; when left out, the current values go along.
    const auto ip = dhcp ? arguments.Value("ip") : arguments.Required("ip");
    const auto mask = dhcp ? arguments.Value("mask") : arguments.Required("mask");
    const auto gateway = dhcp ? arguments.Value("gateway") : arguments.Required("gateway");
    const DeviceCommandOptions options = TakeDeviceCommandOptions(arguments);
    if (!arguments.Finish()) return UsageError("set-network", arguments);
    for (const auto& [name, value] :
         {std::pair{"--ip", ip}, {"--mask", mask}, {"--gateway", gateway}}) {
        if (value && !IsAddress(*value)) {
            return Failure("set-network", std::string(name) + " is not an IPv4 address: " + *value);
        }
    }

    DeviceRecord outgoing{};
    return RunDeviceCommand("set-network", options, SetNetwork, [&](const DeviceRecord& found) {
        CopyText(outgoing.ip, ip.value_or(found.ip));
        CopyText(outgoing.mask, mask.value_or(found.mask));
        CopyText(outgoing.gateway, gateway.value_or(found.gateway));
        std::memcpy(outgoing.mac, found.mac, sizeof outgoing.mac);
        outgoing.dhcp = dhcp ? 1 : 0;
        std::memcpy(outgoing.opaque, found.opaque, sizeof outgoing.opaque);
        return static_cast<const void*>(outgoing.ip);
    });
}
