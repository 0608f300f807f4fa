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
    const auto devices = session->Search(seconds);
    for (const DeviceRecord& device : devices) {
        std::printf("%s\n", (json ? RecordJson(device) : RecordLine(device)).c_str());
    }
    if (devices.empty()) {
        // Also what a PC without a default route sees when routing picks the adapter.
        return Failure("search", "no device answered within " + SecondsText(seconds) + " s" +
                                     (interfaceName.empty() ? " (try --interface NAME)" : ""));
    }
    return kExitOk;
}
