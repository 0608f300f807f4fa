// orvane-cli assign (--from ADDRESS --mask M ... ID... | --plan FILE) [--dry-run]: many cameras
// get new network settings in one pass. A search finds the cameras and the addresses in use,
// the plan (configure/batch_plan.h) gives each its settings; then each camera takes them
// through the commands of set-network, set-name and set-port, one camera after the other, on
// the channels of that first search (no search per command), and one search at the end shows
// which did. An ONVIF device alone (named by its endpoint or
// address) is found by a WS-Discovery search beside ours, takes its plan through the run of
// set-network for ONVIF devices, and is seen at the end by a WS-Discovery probe.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_set>

#include "base/change_log.h"
#include "base/text_field.h"
#include "configure/batch_plan.h"
#include "configure/plan_checks.h"
#include "configure/plan_file.h"
#include "configure/settings_page_services.h"
#include "discovery/change_records.h"
#include "discovery/device_flags.h"
#include "net/echo_permission.h"
#include "net/system_sources.h"
#include "tools/cli/cli_session.h"
#include "tools/cli/command_common.h"
#include "tools/cli/commands.h"
#include "tools/cli/device_commands.h"
#include "tools/cli/onvif_device_command.h"
#include "tools/cli/onvif_listing.h"
#include "tools/cli/output_fields.h"

namespace {

constexpr const char kName[] = "assign";

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The fields of a setting; the port and the name only when they change.
std::vector<OutputField> SettingFields(const PlannedSetting& setting) {
    std::vector<OutputField> fields = {{"id", setting.id},
                                       {"from", setting.currentIp},
                                       {"ip", setting.ip},
                                       {"mask", setting.mask},
                                       {"gateway", setting.gateway}};
    if (!setting.port.empty()) fields.push_back({"port", setting.port, true});
    if (!setting.name.empty()) fields.push_back({"name", setting.name});
    return fields;
}

void PrintFields(const std::vector<OutputField>& fields, bool json) {
    std::printf("%s\n", (json ? FieldsJson(fields) : FieldsLine(fields)).c_str());
}

// The planned addresses that answer an echo now: taken by a device the search did not see.
std::vector<std::string> Occupied(const std::vector<std::string>& addresses,
                                  const std::string& mask) {
    const std::vector<std::string> occupied =
        OccupancyEchoOf(SystemSettingsPageServices())(addresses, mask);
    const CIcmpEcho& echo = GetIcmpEcho();
    if (echo.LastEchoError() != EchoError::kNone) {
        std::fprintf(
            stderr, "orvane-cli assign: addresses in use are known only from the search: %s\n",
            EchoOffReason(echo.LastEchoError(), echo.LastEchoSystemError(), ReadPingGroupRange())
                .c_str());
    }
    return occupied;
}

// The plan from --from: with every address the search saw and the PC's own taken, and again
// while planned addresses answer an echo. Nothing, with the refusal printed, when none fits.
std::optional<std::vector<PlannedSetting>> PlanFrom(BatchRequest request,
                                                    const std::vector<FoundDevice>& seen,
                                                    const AdapterTable& pcAdapters) {
    for (const FoundDevice& device : seen) request.inUse.push_back(FieldText(device.record.ip));
    for (const PcAddress& pc : PcAddresses(pcAdapters)) request.pcAddresses.push_back(pc.address);
    BatchPlan plan = PlanAroundOccupied(std::move(request), Occupied);
    if (!plan.refusal.empty()) {
        Failure(kName, "no plan: " + plan.refusal);
        return std::nullopt;
    }
    return std::move(plan.settings);
}

// One camera of the plan: the commands that give it its settings, in the order they are sent
// (the port last: the camera restarts for it). An ONVIF device takes them all in one run of
// its device service: one command, whose change-log entry asks for all of them.
std::vector<DeviceCommand> CommandsOf(const PlannedSetting& setting, bool onvif) {
    std::vector<DeviceCommand> commands = {
        NetworkCommand(setting.ip, setting.mask, setting.gateway, false)};
    if (onvif) {
        if (!setting.name.empty()) commands.front().requested.name = setting.name;
        if (!setting.port.empty()) commands.front().requested.port = setting.port;
        return commands;
    }
    if (!setting.name.empty()) commands.push_back(NameCommand(setting.name));
    if (!setting.port.empty()) commands.push_back(PortCommand(std::stoi(setting.port)));
    return commands;
}

struct CameraRun {
    const PlannedSetting* setting = nullptr;
    std::vector<DeviceCommand> commands{};
    std::optional<FoundDevice> before{};  // one of our cameras, as the search saw it
    std::optional<OnvifDevice> onvif{};   // else an ONVIF device alone, as the search heard it
    CommandEnd end{};
    bool sent = false;  // a command went out
};

// A failed command's end in the words of the pass: a lost reply is told by the search at the
// end, not in the single command's words.
void CommandFailed(CameraRun& run, const char* command) {
    if (run.end.outcome == "no answer")
        run.end.message = "no reply; the search at the end tells whether it took it";
    run.end.message = std::string(command) + ": " + run.end.message;
}

// Sends a camera the commands it needs (none where it shows the setting already), through the
// run of set-network, set-name and set-port without their own check; the first that fails
// ends the camera's run.
// An ONVIF device, whose mask and gateway a probe does not show, is always sent its plan,
// through the run of set-network for ONVIF devices. The commands go out on `session`, whose
// search found the camera.
void Apply(CameraRun& run, CliSession& session, DeviceCommandOptions options) {
    run.end = {kExitOk, "unchanged", "already at its planned settings"};
    options.deviceId = run.setting->id;
    options.verify = false;  // one search for all of them at the end
    options.quiet = &run.end;
    if (run.onvif) {
        run.sent = true;
        SendOnvifDeviceCommand(run.commands.front(), OnvifChangeOf(*run.setting), options, session,
                               *run.onvif);
        if (run.end.status != kExitOk) CommandFailed(run, run.commands.front().name);
        return;
    }
    for (const DeviceCommand& command : run.commands) {
        if (command.check(run.before->record).empty()) continue;
        run.sent = true;
        SendDeviceCommand(command, options, session, *run.before);
        if (run.end.status != kExitOk) return CommandFailed(run, command.name);
    }
}

void PrintEnd(const CameraRun& run, bool json) {
    PrintFields({{"id", run.setting->id},
                 {"ip", run.setting->ip},
                 {"outcome", run.end.outcome},
                 {"message", run.end.message},
                 {"exit", std::to_string(run.end.status), true}},
                json);
}

// The devices a search saw, in the order of their first answer (their latest records).
std::vector<FoundDevice> Search(
    CliSession& session, const SearchRounds& rounds,
    const std::function<bool()>& done = [] { return false; }) {
    std::vector<std::string> ids;
    std::unordered_set<std::string> known;
    session.Search(
        rounds,
        [&](const FoundDevice& device) {
            const std::string id = FieldText(device.record.id);
            if (known.insert(id).second) ids.push_back(id);
        },
        done);
    std::vector<FoundDevice> seen;
    for (const std::string& id : ids)
        if (auto device = session.Latest(id)) seen.push_back(std::move(*device));
    return seen;
}

// Whether the search at the end looks for the camera: it took its commands, or its reply went
// missing (the change may still have been made).
bool ToVerify(const CameraRun& run) {
    return run.sent && (run.end.status == kExitOk || run.end.outcome == "no answer");
}

// The search at the end: until every camera to verify shows its plan, or the time is up.
// Prints each one's verdict and sets its end by what the camera shows.
void Verify(std::vector<CameraRun>& runs, CliSession& session, double seconds, bool json) {
    // ONVIF devices are heard by a WS-Discovery probe beside each round.
    OnvifListing listing;
    listing.Open(session.Adapters(), "assign");
    std::vector<OnvifListing::Heard> heard;
    // What the camera shows that differs from its plan; nothing while it was not seen.
    const auto differences = [&](const CameraRun& run) -> std::optional<std::string> {
        if (run.onvif) {
            for (const OnvifListing::Heard& h : heard)
                if (h.device.endpoint == run.onvif->endpoint)
                    return OnvifDifferences(*run.setting, h.device);
            return std::nullopt;
        }
        const auto now = session.Latest(run.setting->id);
        if (!now) return std::nullopt;
        return RecordDifferences(*run.setting, now->record).Text();
    };
    SearchRounds rounds;
    rounds.seconds = seconds;
    rounds.alongside = [&listing] { listing.Probe(); };
    const std::vector<FoundDevice> seen = Search(session, rounds, [&] {
        heard = listing.Devices();
        for (const CameraRun& run : runs)
            if (ToVerify(run) && differences(run) != std::string()) return false;
        return true;
    });
    heard = listing.Devices();
    std::vector<SeenCamera> onvifSeen;
    for (CameraRun& run : runs) {
        if (!ToVerify(run)) continue;
        const bool replied = run.end.status == kExitOk;
        const Verification verification = JudgeVerification(replied, differences(run));
        if (verification.verified)
            run.end = {kExitOk, "done", verification.message};
        else if (replied && verification.seen)
            run.end = {kExitNotConfirmed, "not confirmed", verification.message};
        else
            run.end.message = verification.message;
        if (run.onvif && verification.verified)
            onvifSeen.push_back({run.onvif->endpoint, OnvifSettingsOf(*run.setting)});
        const char* verified = verification.verified ? "true"
                               : verification.seen   ? "false"
                                                     : "null";
        std::vector<OutputField> fields = {{"id", run.setting->id}, {"ip", run.setting->ip}};
        if (json) fields.push_back({"verified", verified, true});
        fields.push_back({"message", run.end.message});
        if (json) fields.push_back({"exit", std::to_string(run.end.status), true});
        PrintFields(fields, json);
    }
    std::vector<DeviceRecord> records;
    for (const FoundDevice& device : seen) records.push_back(device.record);
    if (std::string logError; !ConfirmFoundChanges(records, kName, logError))
        ReportChangeLogFailure(kName, logError);
    if (std::string logError; !ConfirmSeenCameras(onvifSeen, kName, logError))
        ReportChangeLogFailure(kName, logError);
}

}  // namespace

int RunAssign(Arguments& arguments) {
    // Values first, so that a value such as a password that reads "--dry-run" stays a value.
    const auto planFile = arguments.Value("plan");
    const auto from = arguments.Value("from");
    const auto mask = arguments.Value("mask");
    auto gateway = arguments.Value("gateway");
    const auto port = arguments.Value("port");
    const auto namePattern = arguments.Value("name");
    const double firstNumber = arguments.Number("first-number", -1, 0, 999999);
    DeviceCommandOptions device;
    device.user = arguments.Value("user").value_or("");
    device.password = TakePassword(arguments);
    device.interfaceName = arguments.Value("interface").value_or("");
    device.searchSeconds = arguments.Number("seconds", device.searchSeconds, 0.1, 3600);
    device.replySeconds = arguments.Number("timeout", device.replySeconds, 0.1, 3600);
    device.verifySeconds = arguments.Number("verify-seconds", device.verifySeconds, 0.1, 3600);
    device.json = arguments.Flag("json");
    const bool dryRun = arguments.Flag("dry-run");
    std::vector<std::string> ids;
    while (auto id = arguments.OptionalPositional()) ids.push_back(*id);
    if (planFile &&
        (from || mask || gateway || port || namePattern || firstNumber >= 0 || !ids.empty()))
        arguments.Reject(
            "--plan takes the settings from its file: no --from, --mask, --gateway, "
            "--port, --name, --first-number or ID");
    if (!planFile && !(from && mask))
        arguments.Reject("--from and --mask are required without --plan");
    if (!planFile && ids.empty()) arguments.Reject("missing camera ID");
    if (!dryRun && device.user.empty()) arguments.Reject("--user is required without --dry-run");
    const int first = firstNumber >= 0 ? static_cast<int>(firstNumber) : 1;
    if (!arguments.Finish()) return UsageError(kName, arguments);
    if (gateway && *gateway == "none") gateway = "";

    std::vector<PlannedSetting> plan;
    if (planFile) {
        const auto text = ReadFile(*planFile);
        if (!text) return Failure(kName, "cannot read " + *planFile, kExitUsage);
        std::string error;
        auto read = ReadPlanFile(*text, error);
        if (!read) return Failure(kName, *planFile + ": " + error, kExitUsage);
        plan = std::move(*read);
        for (const PlannedSetting& setting : plan) ids.push_back(setting.id);
    }

    std::string error;
    auto session = CliSession::Open(device.interfaceName, error, device.replySeconds);
    if (!session) return Failure(kName, error);
    SearchRounds rounds;
    rounds.seconds = device.searchSeconds;
    std::vector<FoundDevice> seen;
    std::vector<OnvifListing::Heard> heard;
    {
        // ONVIF devices are heard beside our search (its sockets close before the commands).
        OnvifListing listing;
        listing.Open(session->Adapters(), "assign");
        rounds.alongside = [&listing] { listing.Probe(); };
        seen = Search(*session, rounds);
        heard = listing.Devices();
    }
    std::vector<DeviceRecord> records;
    for (const FoundDevice& found : seen) records.push_back(found.record);
    std::string missing, shared;
    std::vector<BatchCamera> cameras;
    std::map<std::string, OnvifDevice> onvif;  // the ONVIF devices alone, by endpoint
    for (std::string& id : ids) {
        // An endpoint or an address: an ONVIF device alone goes on by its endpoint, one of
        // our cameras by its id.
        if (NamesOnvifDevice(id)) {
            const NamedDevice named = FindNamedDevice(id, records, heard);
            if (named.onvif) {
                const OnvifDevice& found = named.onvif->device;
                const auto atAddress = std::count_if(
                    heard.begin(), heard.end(), [&](const auto& h) { return h.device.host == id; });
                if (atAddress > 1) shared += (shared.empty() ? "" : ", ") + id;
                id = found.endpoint;
                onvif.emplace(id, found);
                cameras.push_back({id, found.host});
                continue;
            }
            if (!named.ourId.empty()) id = named.ourId;
        }
        const auto found = session->Latest(id);
        if (!found) {
            missing += (missing.empty() ? "" : ", ") + id;
        } else {
            if (found->macs.size() > 1) shared += (shared.empty() ? "" : ", ") + id;
            cameras.push_back({id, FieldText(found->record.ip)});
        }
    }
    if (!missing.empty())
        return Failure(kName,
                       "nothing sent: no answer within " + SecondsText(device.searchSeconds) +
                           " s from " + missing,
                       kExitUnreachable);
    if (!shared.empty())
        return Failure(kName,
                       "nothing sent: several devices answer to " + shared +
                           " (each would take the settings; move them one by one with --force "
                           "of set-network)",
                       kExitSharedId);

    if (planFile) {
        for (std::size_t i = 0; i < plan.size(); ++i) {
            plan[i].id = cameras[i].id;
            plan[i].currentIp = cameras[i].ip;
        }
    } else {
        std::vector<std::string> onvifHosts;
        for (const OnvifListing::Heard& h : heard) onvifHosts.push_back(h.device.host);
        auto planned = PlanFrom({.cameras = cameras,
                                 .start = *from,
                                 .mask = *mask,
                                 .gateway = gateway.value_or(""),
                                 .port = port.value_or(""),
                                 .namePattern = namePattern.value_or(""),
                                 .firstNumber = first,
                                 .inUse = onvifHosts},
                                seen, session->PcAdapters());
        if (!planned) return kExitUsage;
        plan = std::move(*planned);
    }
    for (const PlannedSetting& setting : plan) {
        // The device service sets a default gateway but has no request that removes one.
        if (onvif.contains(setting.id) && setting.gateway.empty())
            return Failure(kName,
                           "nothing sent: the ONVIF device " + setting.id +
                               " cannot have its gateway removed: give its gateway",
                           kExitUsage);
    }
    if (dryRun) {
        for (const PlannedSetting& setting : plan) PrintFields(SettingFields(setting), device.json);
        return kExitOk;
    }

    const auto password = PasswordOrAsk(kName, device.password, device.user,
                                        std::to_string(plan.size()) + " cameras");
    if (!password) return kExitUsage;
    device.password = password;
    // Every change-log entry of the pass carries its id: `history --batch` shows the pass.
    device.batch = NewBatchId();
    PrintFields({{"batch", device.batch}, {"cameras", std::to_string(plan.size()), true}},
                device.json);
    std::vector<CameraRun> runs;
    for (const PlannedSetting& setting : plan) {
        CameraRun run{.setting = &setting};
        if (const auto found = onvif.find(setting.id); found != onvif.end())
            run.onvif = found->second;
        else
            run.before = session->Latest(setting.id);
        run.commands = CommandsOf(setting, run.onvif.has_value());
        runs.push_back(std::move(run));
    }
    // The first search found every camera: the commands go out on its channels, one after the
    // other, and the search at the end runs on them too.
    for (CameraRun& run : runs) {
        Apply(run, *session, device);
        PrintEnd(run, device.json);
    }
    Verify(runs, *session, device.verifySeconds, device.json);
    int done = 0;
    for (const CameraRun& run : runs) done += run.end.status == kExitOk ? 1 : 0;
    const int status = done == static_cast<int>(runs.size()) ? kExitOk : kExitSomeFailed;
    PrintFields({{"batch", device.batch},
                 {"done", std::to_string(done), true},
                 {"cameras", std::to_string(runs.size()), true},
                 {"exit", std::to_string(status), true}},
                device.json);
    std::fprintf(stderr,
                 "orvane-cli assign: %d of %zu cameras done (orvane-cli history --batch %s)\n",
                 done, runs.size(), device.batch.c_str());
    return status;
}
