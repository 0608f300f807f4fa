// orvane-cli set-network ID (--ip A --mask M --gateway G | --dhcp) --user U [--password P]

#include <arpa/inet.h>

#include <cstring>

#include "base/text_field.h"
#include "tools/cli/command_common.h"
#include "tools/cli/commands.h"

namespace {

bool IsAddress(const std::string& text) {
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

// "none" stands for no gateway: an empty field, as the wizard sends an empty gateway box.
constexpr const char kNoGateway[] = "none";

}  // namespace

int RunSetNetwork(Arguments& arguments) {
    // Values first, so that a value such as a password that reads "--dhcp" stays a value.
    const auto ip = arguments.Value("ip");
    const auto mask = arguments.Value("mask");
    auto gateway = arguments.Value("gateway");
    const DeviceCommandOptions options = TakeDeviceCommandOptions(arguments);
    const bool dhcp = arguments.Flag("dhcp");
    // With DHCP the server chooses them: values given beside it would be dropped unseen.
    if (dhcp && (ip || mask || gateway))
        arguments.Reject(
            "--dhcp takes no --ip, --mask or --gateway (the DHCP server chooses them)");
    if (!dhcp && !(ip && mask && gateway))
        arguments.Reject("--ip, --mask and --gateway are required without --dhcp");
    if (!arguments.Finish()) return UsageError("set-network", arguments);
    if (gateway && *gateway == kNoGateway) gateway = "";
    for (const auto& [name, value] :
         {std::pair{"--ip", ip}, {"--mask", mask}, {"--gateway", gateway}}) {
        if (value && !(name == std::string("--gateway") && value->empty()) && !IsAddress(*value)) {
            return Failure("set-network",
                           std::string(name) + " is not an IPv4 address" +
                               (name == std::string("--gateway") ? " (nor 'none')" : "") + ": " +
                               *value,
                           kExitUsage);
        }
    }

    DeviceRecord outgoing{};
    return RunDeviceCommand(
        {.name = "set-network",
         .kind = SetNetwork,
         .makePayload =
             [&](const DeviceRecord& found) {
                 // With DHCP the current values go along, as the wizard sends them.
                 CopyToField(outgoing.ip, ip.value_or(found.ip));
                 CopyToField(outgoing.mask, mask.value_or(found.mask));
                 CopyToField(outgoing.gateway, gateway.value_or(found.gateway));
                 std::memcpy(outgoing.mac, found.mac, sizeof outgoing.mac);
                 outgoing.dhcp = dhcp ? 1 : 0;
                 std::memcpy(outgoing.opaque, found.opaque, sizeof outgoing.opaque);
                 return static_cast<const void*>(outgoing.ip);
             },
         .check =
             [&](const DeviceRecord& now) {
                 // With DHCP the address is the server's choice.
                 if (dhcp) return Differing({{"dhcp", std::to_string(now.dhcp), "1"}});
                 return Differing({{"ip", FieldText(now.ip), FieldText(outgoing.ip)},
                                   {"mask", FieldText(now.mask), FieldText(outgoing.mask)},
                                   {"gateway", FieldText(now.gateway), FieldText(outgoing.gateway)},
                                   {"dhcp", std::to_string(now.dhcp), "0"}});
             },
         .requested =
             dhcp ? CameraSettings{.dhcp = true}
                  : CameraSettings{.ip = *ip, .mask = *mask, .gateway = *gateway, .dhcp = false},
         .takesAddress = dhcp},
        options);
}
