// orvane-cli set-name ID NAME --user U [--password P]

#include "base/text_field.h"
#include "tools/cli/command_common.h"
#include "tools/cli/commands.h"

int RunSetName(Arguments& arguments) {
    const DeviceCommandOptions options = TakeDeviceCommandOptions(arguments);
    const std::string name = arguments.Positional("NAME");
    if (!arguments.Finish()) return UsageError("set-name", arguments);
    // The device keeps at most 40 bytes of UTF-8 and a terminating zero.
    if (name.empty() || name.size() >= sizeof DeviceRecord::name) {
        return Failure("set-name", "NAME must have 1 to 40 bytes", kExitUsage);
    }
    return RunDeviceCommand(
        {.name = "set-name",
         .kind = SetDeviceName,
         .makePayload = [&](const DeviceRecord&) { return static_cast<const void*>(name.c_str()); },
         .check =
             [&](const DeviceRecord& now) {
                 return Differing({{"name", FieldText(now.name), name}});
             },
         .requested = CameraSettings{.name = name}},
        options);
}
