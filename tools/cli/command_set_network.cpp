// orvane-cli set-network ID|ENDPOINT|ADDRESS (--ip A --mask M --gateway G | --dhcp) --user U
// [--password P]

#include <arpa/inet.h>

#include "tools/cli/command_common.h"
#include "tools/cli/commands.h"
#include "tools/cli/device_commands.h"
#include "tools/cli/onvif_device_command.h"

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

    OnvifNetworkChange change;
    change.dhcp = dhcp;
    change.address = ip.value_or("");
    change.mask = mask.value_or("");
    change.gateway = gateway.value_or("");
    // The device service sets a default gateway but has no way to clear one.
    if (!dhcp && change.gateway.empty() && NamesOnvifDevice(options.deviceId))
        return Failure("set-network",
                       "--gateway none cannot be sent to an ONVIF device (it has no request "
                       "that removes its gateway): give its gateway",
                       kExitUsage);
    return RunOnvifOrDeviceCommand(NetworkCommand(ip, mask, gateway, dhcp), change, options);
}
