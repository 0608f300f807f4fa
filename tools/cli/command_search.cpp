// orvane-cli search: lists the devices that answer, one line (or JSON object) each with its
// flags, as soon as each is found (again when a later answer changes its flags); when none
// does, says on stderr what the search saw that explains it.

#include <cstdio>

#include "base/settings.h"
#include "base/text_escape.h"
#include "discovery/change_records.h"
#include "discovery/device_search.h"
#include "tools/cli/cli_session.h"
#include "tools/cli/command_common.h"
#include "tools/cli/commands.h"
#include "tools/cli/flagged_devices.h"
#include "tools/cli/record_format.h"

namespace {

// The wizard's search rounds from settings.ini beside the program; its shipped values when the
// file has none.
SearchRounds WizardRounds() {
    const std::string cycles = ReadSetting("MAX_TIMES");
    const std::string interval = ReadSetting("INTERVAL");
    SearchRounds rounds;
    rounds.cycles = ClampSearchCycles(cycles.empty() ? rounds.cycles : ParseDecimal(cycles));
    rounds.interval = std::chrono::milliseconds(ClampSearchInterval(
        interval.empty() ? static_cast<int>(rounds.interval.count()) : ParseDecimal(interval)));
    return rounds;
}

std::string FoundLine(const FoundDevice& device, DeviceFlags flags, bool json) {
    const std::string adapter = device.adapter.empty() ? "-" : device.adapter;
    if (!json) {
        return RecordLine(device.record) + " adapter=" + QuoteForLine(adapter) +
               ListFieldsLine(flags, device.macs);
    }
    std::string object = RecordJson(device.record);
    object.pop_back();
    return object + ",\"adapter\":" + JsonString(adapter) + ListFieldsJson(flags, device.macs) +
           "}";
}

}  // namespace

int RunSearch(Arguments& arguments) {
    const std::string interfaceName = arguments.Value("interface").value_or("");
    const double seconds = arguments.Number("seconds", 0, 0.1, 3600);
    const bool json = arguments.Flag("json");
    if (!arguments.Finish()) return UsageError("search", arguments);

    std::string error;
    auto session = CliSession::Open(interfaceName, error);
    if (!session) return Failure("search", error);
    SearchRounds rounds = WizardRounds();
    if (seconds > 0) rounds.seconds = seconds;
    // A device is printed when it first answers, and again when a later answer changes its
    // flags: its last line holds.
    FlaggedDevices list(PcAddresses(session->PcAdapters()));
    session->Search(rounds, [&](const FoundDevice& device) {
        for (const FlaggedDevices::Line& line : list.Take(device))
            std::printf("%s\n", FoundLine(*line.device, line.flags, json).c_str());
    });
    std::vector<DeviceRecord> found;
    for (const FoundDevice& device : list.Devices()) found.push_back(device.record);
    // A camera seen with the settings an earlier command asked for confirms that change.
    if (std::string logError; !ConfirmFoundChanges(found, "search", logError))
        ReportChangeLogFailure("search", logError);
    if (!found.empty()) return kExitOk;
    const SearchDiagnosis why = DiagnoseEmptySearch(session->Facts(), DiagnosisFront::kCommandLine);
    const int status = Failure("search", "no device answered. " + why.summary);
    for (const std::string& line : why.details) std::fprintf(stderr, "  %s\n", line.c_str());
    return status;
}
