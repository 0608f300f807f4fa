// orvane-cli set-port ID|ENDPOINT|ADDRESS PORT --user U [--password P]

#include <charconv>

#include "tools/cli/command_common.h"
#include "tools/cli/commands.h"
#include "tools/cli/device_commands.h"
#include "tools/cli/onvif_device_command.h"

int RunSetPort(Arguments& arguments) {
    const DeviceCommandOptions options = TakeDeviceCommandOptions(arguments);
    const std::string port = arguments.Positional("PORT");
    if (!arguments.Finish()) return UsageError("set-port", arguments);
    int number = 0;
    const char* end = port.data() + port.size();
    // from_chars accepts no leading spaces or plus sign. Checking last against end rejects
    // trailing text such as "80x". Values that overflow int set the error code.
    auto [last, error] = std::from_chars(port.data(), end, number);
    if (error != std::errc() || last != end || number < 1 || number > 65535) {
        return Failure("set-port", "PORT must be a number from 1 to 65535: " + port, kExitUsage);
    }
    OnvifNetworkChange change;
    // After the range check the number fits in 16 bits.
    change.httpPort = static_cast<std::uint16_t>(number);
    return RunOnvifOrDeviceCommand(PortCommand(number), change, options);
}
