// orvane-cli set-name ID|ENDPOINT|ADDRESS NAME --user U [--password P]

#include "base/device_name.h"
#include "tools/cli/command_common.h"
#include "tools/cli/commands.h"
#include "tools/cli/device_commands.h"
#include "tools/cli/onvif_device_command.h"

int RunSetName(Arguments& arguments) {
    const DeviceCommandOptions options = TakeDeviceCommandOptions(arguments);
    const std::string name = arguments.Positional("NAME");
    if (!arguments.Finish()) return UsageError("set-name", arguments);
    // The camera's own rules, checked here so that the reason can be told (the camera says
    // only "400 Bad Request").
    if (const auto problem = DeviceNameProblem(name))
        return Failure("set-name", "the camera would refuse the name: it " + *problem, kExitUsage);
    OnvifNetworkChange change;
    change.name = name;
    return RunOnvifOrDeviceCommand(NameCommand(name), change, options);
}
