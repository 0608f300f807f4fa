// orvane-cli search: lists the devices that answer, one line (or JSON object) each with its
// flags and source, as soon as each is found (again when a later answer changes its flags or
// its ONVIF side), then the ONVIF devices alone; with --csv the whole list once at the end, as
// the device list's CSV file. When none answers, says on stderr what the search saw that
// explains it.

#include <cstdio>
#include <unordered_map>

#include "base/settings.h"
#include "base/text_escape.h"
#include "discovery/change_records.h"
#include "discovery/device_list_csv.h"
#include "discovery/device_search.h"
#include "tools/cli/cli_session.h"
#include "tools/cli/command_common.h"
#include "tools/cli/commands.h"
#include "tools/cli/flagged_devices.h"
#include "tools/cli/onvif_listing.h"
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

// `endpoint`: the camera's ONVIF side, empty for none.
std::string FoundLine(const FoundDevice& device, DeviceFlags flags, const std::string& endpoint,
                      bool json) {
    const std::string adapter = device.adapter.empty() ? "-" : device.adapter;
    if (!json) {
        return RecordLine(device.record) + " adapter=" + QuoteForLine(adapter) +
               ListFieldsLine(flags, device.macs) + SourceFieldsLine(endpoint);
    }
    std::string object = RecordJson(device.record);
    object.pop_back();
    return object + ",\"adapter\":" + JsonString(adapter) + ListFieldsJson(flags, device.macs) +
           SourceFieldsJson(endpoint) + "}";
}

}  // namespace

int RunSearch(Arguments& arguments) {
    const std::string interfaceName = arguments.Value("interface").value_or("");
    const double seconds = arguments.Number("seconds", 0, 0.1, 3600);
    const bool json = arguments.Flag("json");
    const bool csv = arguments.Flag("csv");
    const bool onvif = !arguments.Flag("no-onvif");
    if (json && csv) arguments.Reject("--json and --csv do not go together");
    if (!arguments.Finish()) return UsageError("search", arguments);

    std::string error;
    auto session = CliSession::Open(interfaceName, error);
    if (!session) return Failure("search", error);
    SearchRounds rounds = WizardRounds();
    if (seconds > 0) rounds.seconds = seconds;
    OnvifListing listing;
    if (onvif) {
        listing.Open(session->Adapters(), "search");
        rounds.alongside = [&listing] { listing.Probe(); };
    }
    // A device is printed when it first answers, and again when a later answer changes its
    // flags or its ONVIF side: its last line holds.
    struct Printed {
        DeviceFlags flags = 0;
        std::string endpoint;
    };
    std::unordered_map<std::string, Printed> printed;  // by id
    const auto print = [&](const FoundDevice& device, DeviceFlags flags,
                           const std::string& endpoint) {
        printed[RecordId(device.record)] = {flags, endpoint};
        if (!csv) std::printf("%s\n", FoundLine(device, flags, endpoint, json).c_str());
    };
    FlaggedDevices list(PcAddresses(session->PcAdapters()));
    session->Search(rounds, [&](const FoundDevice& device) {
        const std::vector<OnvifListing::Heard> heard = listing.Devices();
        for (const FlaggedDevices::Line& line : list.Take(device))
            print(*line.device, line.flags, OnvifSideOf(line.device->record, heard));
    });
    // What was heard by the end decides: our cameras whose ONVIF side changed, then the ONVIF
    // devices alone, each once.
    const std::vector<OnvifListing::Heard> heard = listing.Devices();
    std::vector<const DeviceRecord*> cameras;
    for (const FoundDevice& device : list.Devices()) cameras.push_back(&device.record);
    std::vector<OnvifDevice> devices;
    for (const OnvifListing::Heard& h : heard) devices.push_back(h.device);
    bool onvifAlone = false;
    const NeighbourTable neighbours = heard.empty() ? NeighbourTable{} : ReadNeighbourTable();
    const std::vector<MergedRow> rows = MergeDevices(cameras, devices, neighbours);
    if (csv) std::printf("%s", DeviceListCsvHeader().c_str());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MergedRow& row = rows[i];
        if (row.camera < 0) {
            const OnvifListing::Heard& alone = heard[static_cast<std::size_t>(row.onvif)];
            if (csv) {
                const auto mac = neighbours.find(alone.device.host);
                const std::string macText = mac == neighbours.end() ? std::string() : mac->second;
                std::printf(
                    "%s", DeviceListCsvRecord(i + 1, OnvifListRow(alone.device, macText)).c_str());
            } else {
                std::printf("%s\n", OnvifLine(alone, json).c_str());
            }
            onvifAlone = true;
            continue;
        }
        const FoundDevice& device = list.Devices()[static_cast<std::size_t>(row.camera)];
        const std::string endpoint =
            row.onvif >= 0 ? devices[static_cast<std::size_t>(row.onvif)].endpoint : std::string();
        const Printed last = printed[RecordId(device.record)];
        if (csv) {
            std::printf(
                "%s", DeviceListCsvRecord(i + 1, CameraListRow(device.record, last.flags, endpoint))
                          .c_str());
        } else if (last.endpoint != endpoint) {
            print(device, last.flags, endpoint);
        }
    }
    std::vector<DeviceRecord> found;
    for (const FoundDevice& device : list.Devices()) found.push_back(device.record);
    // A camera seen with the settings an earlier command asked for confirms that change.
    if (std::string logError; !ConfirmFoundChanges(found, "search", logError))
        ReportChangeLogFailure("search", logError);
    if (!found.empty() || onvifAlone) {
        if (const std::string warning = ShortSearchWarning(session->Facts()); !warning.empty())
            std::fprintf(stderr, "orvane-cli search: %s\n", warning.c_str());
        return kExitOk;
    }
    const SearchDiagnosis why = DiagnoseEmptySearch(session->Facts(), DiagnosisFront::kCommandLine);
    const int status = Failure("search", "no device answered. " + why.summary);
    for (const std::string& line : why.details) std::fprintf(stderr, "  %s\n", line.c_str());
    return status;
}
