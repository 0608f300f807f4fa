// orvane-cli search: lists the devices that answer, one line (or JSON object) each.

#include <cstdio>

#include "tools/cli/cli_session.h"
#include "tools/cli/command_common.h"
#include "tools/cli/commands.h"
#include "tools/cli/record_format.h"

int RunSearch(Arguments& arguments) {
    const std::string interfaceName = arguments.Value("interface").value_or("");
    const double seconds = arguments.Number("seconds", 3, 0.1, 3600);
    const bool json = arguments.Flag("json");
    if (!arguments.Finish()) return UsageError("search", arguments);

    std::string error;
    auto session = CliSession::Open(interfaceName, error);
    if (!session) return Failure("search", error);
    for (const DeviceRecord& device : session->Search(seconds)) {
        std::printf("%s\n", (json ? RecordJson(device) : RecordLine(device)).c_str());
    }
    return kExitOk;
}
