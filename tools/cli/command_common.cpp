#include "tools/cli/command_common.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "base/change_log.h"
#include "base/text_escape.h"
#include "base/text_field.h"
#include "discovery/change_records.h"
#include "tools/cli/cli_session.h"
#include "tools/cli/commands.h"
#include "tools/cli/record_format.h"

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

int Failure(const char* command, const std::string& message, int status) {
    std::fprintf(stderr, "orvane-cli %s: %s\n", command, message.c_str());
    return status;
}

int UsageError(const char* command, const Arguments& arguments) {
    std::fprintf(stderr, "orvane-cli %s: %s\n(see 'orvane-cli %s --help')\n", command,
                 arguments.Error().c_str(), command);
    return kExitUsage;
}

std::string TakePassword(Arguments& arguments) {
    if (auto password = arguments.Value("password")) return *password;
    if (const char* fromEnvironment = std::getenv("ORVANE_PASSWORD")) return fromEnvironment;
    arguments.Reject("--password (or ORVANE_PASSWORD) is required");
    return {};
}

DeviceCommandOptions TakeDeviceCommandOptions(Arguments& arguments) {
    DeviceCommandOptions options;
    options.user = arguments.Required("user");
    options.password = TakePassword(arguments);
    options.interfaceName = arguments.Value("interface").value_or("");
    options.searchSeconds = arguments.Number("seconds", options.searchSeconds, 0.1, 3600);
    options.replySeconds = arguments.Number("timeout", options.replySeconds, 0.1, 3600);
    options.verify = !arguments.Flag("no-verify");
    options.force = arguments.Flag("force");
    options.verifySeconds = arguments.Number("verify-seconds", options.verifySeconds, 0.1, 3600);
    options.deviceId = arguments.Positional("device ID");
    return options;
}

void ReportChangeLogFailure(const char* command, const std::string& error) {
    static bool told = false;
    if (told) return;
    told = true;
    std::fprintf(stderr, "orvane-cli %s: the change log could not be written (%s)\n", command,
                 error.c_str());
}

std::string Differing(const std::vector<ExpectedField>& fields) {
    std::string text;
    for (const ExpectedField& field : fields) {
        if (field.now == field.wanted) continue;
        if (!text.empty()) text += ' ';
        text += std::string(field.name) + "=" + QuoteForLine(field.now);
    }
    return text;
}

namespace {

// Devices that share an id answer a probe within its answer window (500 ms) of each other.
constexpr auto kCloneWindow = std::chrono::milliseconds(600);

// When the search for a command's device may end: once the device answered, or, unless the
// command goes out anyway (--force), once devices sharing its id had the time to answer too.
std::function<bool()> FoundWithItsClones(CliSession& session, const DeviceCommandOptions& options) {
    return [&session, &options,
            first = std::optional<std::chrono::steady_clock::time_point>()]() mutable {
        if (!session.Latest(options.deviceId)) return false;
        if (options.force) return true;
        const auto now = std::chrono::steady_clock::now();
        if (!first) first = now;
        return now - *first >= kCloneWindow;
    };
}

void LogChange(const char* command, const std::string& line) {
    std::string error;
    if (!AppendChangeLine(ChangeLogPath(), line, error)) ReportChangeLogFailure(command, error);
}

// The device as a search sees it now: nothing when it did not answer in time, else what differs
// from what the command asked for (empty: the change shows).
std::optional<std::string> SeenChange(CliSession& session, const DeviceCommandOptions& options,
                                      const ChangeCheck& check) {
    auto shows = [&] {
        const auto now = session.Latest(options.deviceId);
        return now && check(now->record).empty();
    };
    SearchRounds rounds;
    rounds.seconds = options.verifySeconds;
    session.Search(
        rounds, [](const FoundDevice&) {}, shows);
    const auto now = session.Latest(options.deviceId);
    if (!now) return std::nullopt;
    return check(now->record);
}

}  // namespace

int RunDeviceCommand(const char* command, const DeviceCommandOptions& options, int kind,
                     const std::function<const void*(const DeviceRecord& found)>& makePayload,
                     const ChangeCheck& check, const CameraSettings& requested) {
    ChangeEntry change = NewChangeEntry("orvane-cli");
    change.commands = {command};
    change.cameraId = options.deviceId;
    change.requested = requested;
    auto logOutcome = [&](ChangeOutcome outcome) {
        change.outcome = outcome;
        LogChange(command, ChangeEntryLine(change));
    };

    std::string error;
    auto session = CliSession::Open(options.interfaceName, error);
    if (!session) return Failure(command, error);

    SearchRounds rounds;
    rounds.seconds = options.searchSeconds;
    session->Search(
        rounds, [](const FoundDevice&) {}, FoundWithItsClones(*session, options));
    const auto found = session->Latest(options.deviceId);
    if (!found) {
        logOutcome(ChangeOutcome::kNoAnswer);
        return Failure(command,
                       "no device with id '" + options.deviceId + "' answered within " +
                           SecondsText(options.searchSeconds) + " s",
                       kExitUnreachable);
    }

    if (found->macs.size() > 1 && !options.force) {
        std::string macs;
        for (const std::string& mac : found->macs) macs += (macs.empty() ? "" : ", ") + mac;
        return Failure(command,
                       std::to_string(found->macs.size()) + " devices answer to id '" +
                           options.deviceId + "' (MAC " + macs +
                           "): the command would reach every one of them. Nothing was sent; "
                           "give --force to send it anyway",
                       kExitSharedId);
    }

    change.mac = FieldText(found->record.mac);
    change.before = RecordSettings(found->record);
    const DeviceTarget target{&found->record, options.user.c_str(), options.password.c_str()};
    if (!session->SendCommand(*found, target, kind, makePayload(found->record))) {
        logOutcome(ChangeOutcome::kNoAnswer);
        return Failure(command, "the command could not be sent (is a field too long?)");
    }
    const auto reply = session->WaitForReply(options.replySeconds);
    if (reply) std::printf("%s\n", reply->text.c_str());
    logOutcome(!reply               ? ChangeOutcome::kNoAnswer
               : reply->code == 200 ? ChangeOutcome::kDone
               : reply->code == 401 ? ChangeOutcome::kRefused
                                    : ChangeOutcome::kRejected);
    if (reply && reply->code == 401) {
        return Failure(command, "the camera refused the account (wrong user or password)",
                       kExitRefused);
    }
    if (reply && reply->code != 200) return kExitCameraError;
    if (!reply) {
        std::printf("no reply within %s s\n", SecondsText(options.replySeconds).c_str());
        if (!options.verify) return kExitUnreachable;
    }
    if (!options.verify) return kExitOk;

    // A camera may apply a change and restart for longer than the reply may take, or answer 200
    // and lose the change: what it shows afterwards is the outcome.
    const auto seen = SeenChange(*session, options, check);
    if (!seen) {
        std::printf("%s\n", reply ? "done, not yet seen" : "not seen since");
        return reply ? kExitOk : kExitUnreachable;
    }
    if (seen->empty()) {
        LogChange(command, ConfirmationLine(change.key, "verify"));
        std::printf("done and verified\n");
        return kExitOk;
    }
    std::printf("not confirmed: the camera now reports %s\n", seen->c_str());
    return reply ? kExitNotConfirmed : kExitUnreachable;
}
