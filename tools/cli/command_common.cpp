/*
 * Runs one device command from its options to an exit status, plus the small error, password and
 * change-log helpers the commands share. RunDeviceCommand gets the password, opens a session,
 * searches until the device and any devices sharing its id have answered, and refuses a shared id
 * unless forced. SendFound sends the command, then a CommandRun follows the reply: a 401 gets a
 * grace for a proven reply, and silence or a refusal falls to a search that decides the outcome.
 * Every ending sets the ChangeEntry outcome, logs it and ends the CommandReport, whose End result
 * is the exit status.
 */
#include "tools/cli/command_common.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "base/change_log.h"
#include "base/text_field.h"
#include "discovery/change_records.h"
#include "tools/cli/cli_session.h"
#include "tools/cli/command_report.h"
#include "tools/cli/commands.h"
#include "tools/cli/password_prompt.h"
#include "tools/cli/record_format.h"

// %g gives the shortest form, so 3 prints as "3" and 2.5 as "2.5"; 32 bytes holds any double in
// this format.
std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

int Failure(const char* command, const std::string& message, int status) {
    std::fprintf(stderr, "orvane-cli %s: %s\n", command, message.c_str());
    return status;
}

// The command name is printed twice: once as the prefix and once inside the --help hint.
int UsageError(const char* command, const Arguments& arguments) {
    std::fprintf(stderr, "orvane-cli %s: %s\n(see 'orvane-cli %s --help')\n", command,
                 arguments.Error().c_str(), command);
    return kExitUsage;
}

// --password wins over the environment; a variable that is set but empty still yields a value, an
// empty password.
std::optional<std::string> TakePassword(Arguments& arguments) {
    if (auto password = arguments.Value("password")) return password;
    if (const char* fromEnvironment = std::getenv("ORVANE_PASSWORD")) return fromEnvironment;
    return std::nullopt;
}

// A given password passes through even when empty; only when there is none and AskPassword yields
// nothing is the hint printed, and the caller then exits with kExitUsage.
std::optional<std::string> PasswordOrAsk(const char* command,
                                         const std::optional<std::string>& given,
                                         const std::string& user, const std::string& camera) {
    if (given) return given;
    if (auto typed = AskPassword("Password of " + user + " on " + camera + ": ")) return typed;
    std::fprintf(stderr,
                 "orvane-cli %s: no password: give --password or ORVANE_PASSWORD, or run it in a "
                 "terminal to be asked\n(see 'orvane-cli %s --help')\n",
                 command, command);
    return std::nullopt;
}

// Each Number call falls back to the struct's default and keeps values within 0.1 to 3600 seconds;
// batch and quiet are not taken from arguments and stay empty and null.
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
    options.json = arguments.Flag("json");
    options.plainPassword = arguments.Flag("plain-password");
    options.deviceId = arguments.Positional("device ID");
    return options;
}

// The static flag makes this report once per process, so later log failures, even from other
// commands in the same run, stay silent.
void ReportChangeLogFailure(const char* command, const std::string& error) {
    static bool told = false;
    if (told) return;
    told = true;
    std::fprintf(stderr, "orvane-cli %s: the change log could not be written (%s)\n", command,
                 error.c_str());
}

void LogChange(const char* command, const std::string& line) {
    std::string error;
    if (!AppendChangeLine(ChangeLogPath(), line, error)) ReportChangeLogFailure(command, error);
}

// The outcome is left unset here; each ending of the command sets it just before the entry is
// logged.
ChangeEntry CommandEntry(const DeviceCommand& command, const DeviceCommandOptions& options) {
    ChangeEntry change = NewChangeEntry("orvane-cli");
    change.commands = {command.name};
    change.cameraId = options.deviceId;
    change.requested = command.requested;
    change.batch = options.batch;
    return change;
}

// The entry is logged before the report ends, e.g. "no device with id 'cam1' answered within 3 s".
int EndWithoutDevice(const char* command, ChangeEntry& entry, CommandReport& report,
                     const std::string& device, double searchSeconds) {
    entry.outcome = ChangeOutcome::kNoAnswer;
    LogChange(command, ChangeEntryLine(entry));
    return report.End(kExitUnreachable, "no device",
                      "no " + device + " answered within " + SecondsText(searchSeconds) + " s",
                      true);
}

namespace {

// Devices that share an id answer a probe within its answer window (500 ms) of each other.
constexpr auto kCloneWindow = std::chrono::milliseconds(600);

// When the search for a command's device may end: once the device answered, or, unless the
// command goes out anyway (--force), once devices sharing its id had the time to answer too.
std::function<bool()> FoundWithItsClones(CliSession& session, const DeviceCommandOptions& options) {
    // `first` lives inside the returned predicate and records when the device was first seen;
    // session and options are captured by reference, so both must outlive the search. Example: a
    // device first answers at 1.2 s, so without --force the search may end from 1.8 s on.
    return [&session, &options,
            first = std::optional<std::chrono::steady_clock::time_point>()]() mutable {
        // Until the id has answered, the search goes on (or runs out its time).
        if (!session.Latest(options.deviceId)) return false;
        if (options.force) return true;
        const auto now = std::chrono::steady_clock::now();
        if (!first) first = now;
        return now - *first >= kCloneWindow;
    };
}

using Clock = std::chrono::steady_clock;

// How long a refusal waits for the camera's proven reply before a search decides. The refusal
// came after two round trips (challenge, command); a camera that serves the command of both
// channels one after the other needs up to three times that for its reply. The bounds keep a
// wrong password quick. A reply slower than that still counts while the search runs, but a
// search answer the camera had pending from before may still show it unchanged.
constexpr int kGraceRefusalTimes = 3;
// Example: a refusal 200 ms after sending gives a 600 ms grace; 50 ms gives 150 ms, raised to 250
// ms; 1 s gives 3 s, cut to 2.5 s.
constexpr auto kMinGrace = std::chrono::milliseconds(250);
constexpr auto kMaxGrace = std::chrono::milliseconds(2500);

// One decimal, so an elapsed 8.04 s shows as "8.0".
std::string MeasuredSeconds(Clock::duration elapsed) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", std::chrono::duration<double>(elapsed).count());
    return text;
}

// One run of a device command after the device was found.
class CommandRun {
public:
    // Holds only references, so the command, options, session, report and entry must outlive the
    // run; SendFound uses it once, as a temporary.
    CommandRun(const DeviceCommand& command, const DeviceCommandOptions& options,
               CliSession& session, CommandReport& report, ChangeEntry& change)
        : m_command(command),
          m_options(options),
          m_session(session),
          m_report(report),
          m_change(change) {}

    // Three paths leave here: no reply goes to AfterSilence, an unanswered refusal to
    // AfterRefusal, and any other reply, or the proven reply that follows a 401, to
    // AfterProvenReply.
    int AfterSend() {
        auto reply = m_session.WaitForReply(m_options.replySeconds);
        if (!reply) return AfterSilence();
        // The flag passed is false only for a 401; the proven reply below is reported with true.
        m_report.Reply(reply->code, reply->text, reply->code != 401, reply->at);
        if (reply->code == 401) {
            // The grace scales with how long the refusal took after the command was sent, bounded
            // by kMinGrace and kMaxGrace.
            const auto grace =
                std::clamp(kGraceRefusalTimes * (reply->at - m_session.CommandSent()),
                           Clock::duration(kMinGrace), Clock::duration(kMaxGrace));
            const auto proven = m_session.WaitForProvenReply(grace);
            if (!proven) return AfterRefusal();
            // The proven reply replaces the refusal, and it may itself be a 401, which
            // AfterProvenReply then reports as refused.
            reply = proven;
            m_report.Reply(reply->code, reply->text, true, reply->at);
        }
        return AfterProvenReply(*reply);
    }

private:
    // Sets the outcome first, so the logged line carries it together with the requested and before
    // settings.
    void LogOutcome(ChangeOutcome outcome) {
        m_change.outcome = outcome;
        LogChange(m_command.name, ChangeEntryLine(m_change));
    }

    // DHCP: says where the camera went, and records it.
    void TellAddress(const std::string& address, bool logged) {
        // Acts only for commands that take an address and only once per run, since a recorded
        // `taken` ends it. From a reply it runs before the outcome is logged, so the entry line
        // already carries the address; from Verified the entry was already logged, so `logged`
        // adds a separate line.
        if (!m_command.takesAddress || address.empty() || !m_change.taken.empty()) return;
        m_change.taken = address;
        m_report.Note("address " + address, {"address", address});
        if (logged) LogChange(m_command.name, TakenAddressLine(m_change.key, address));
    }

    // The device as a search sees it now, searched for until `enough` says so (given its
    // record, or null before it answered) or the verify time is up: its record, or nothing
    // when it did not answer.
    std::optional<DeviceRecord> Look(const std::function<bool(const DeviceRecord*)>& enough) {
        // `enough` sees the latest record of the id, or null while it has not answered.
        auto done = [&] {
            const auto now = m_session.Latest(m_options.deviceId);
            return enough(now ? &now->record : nullptr);
        };
        SearchRounds rounds;
        rounds.seconds = m_options.verifySeconds;
        // Found devices are not handled one by one; the search ends when `done` holds or
        // verifySeconds run out.
        m_session.Search(
            rounds, [](const FoundDevice&) {}, done);
        // The latest record is returned even when `enough` never held, so callers check it again.
        const auto now = m_session.Latest(m_options.deviceId);
        if (!now) return std::nullopt;
        return now->record;
    }

    std::optional<DeviceRecord> LookForTheChange() {
        // Ends the search as soon as the record shows nothing differing from the request.
        return Look([&](const DeviceRecord* now) { return now && m_command.check(*now).empty(); });
    }

    // The confirmation line is logged before the address, so a taken address follows it in the
    // log.
    int Verified(const DeviceRecord& now, const std::string& line) {
        LogChange(m_command.name, ConfirmationLine(m_change.key, "verify"));
        m_report.Verified(true);
        TellAddress(FieldText(now.ip), true);
        return m_report.End(kExitOk, "done", line);
    }

    // The address from a 200 reply is recorded before the outcome is logged; any code other than
    // 200 and 401, such as 400 or 500, ends as kExitCameraError.
    int AfterProvenReply(const CommandReply& reply) {
        if (reply.code == 200) TellAddress(FieldText(reply.record.takenIp), false);
        if (reply.code == 401) {
            LogOutcome(ChangeOutcome::kRefused);
            return m_report.End(kExitRefused, "refused",
                                "the camera refused the account (wrong user or password)", true);
        }
        if (reply.code != 200) {
            LogOutcome(ChangeOutcome::kRejected);
            return m_report.End(kExitCameraError, "rejected",
                                "the camera could not take the command (" + reply.text + ")", true);
        }
        LogOutcome(ChangeOutcome::kDone);
        if (!m_options.verify) return m_report.End(kExitOk, "done", "done");
        // A camera may apply a change and restart for longer than the reply may take, or answer
        // 200 and lose the change: what it shows afterwards is the outcome.
        const auto now = LookForTheChange();
        // A change not yet seen still counts as success, with kExitOk.
        if (!now) return m_report.End(kExitOk, "done", "done, not yet seen");
        // Checked again because Look returns the last record even when the search timed out
        // without a match.
        const std::string differing = m_command.check(*now);
        if (differing.empty()) return Verified(*now, "done and verified");
        m_report.Verified(false);
        return m_report.End(kExitNotConfirmed, "not confirmed",
                            "not confirmed: the camera now reports " + differing);
    }

    // Only an unproven refusal came, and no proven reply in the grace after it: the camera
    // decides, as the next search shows it (or the proven reply, should it come meanwhile).
    int AfterRefusal() {
        const char* refused = "the camera refused the account (wrong user or password)";
        if (!m_options.verify) {
            LogOutcome(ChangeOutcome::kRefused);
            return m_report.End(kExitRefused, "refused", refused, true);
        }
        // This search ends at the device's first answer, or as soon as a proven reply has arrived,
        // which a zero wait only polls for.
        const auto now = Look([&](const DeviceRecord* now) {
            return now || m_session.WaitForProvenReply(Clock::duration::zero()).has_value();
        });
        // A proven reply that arrived during the search outranks whatever the search showed.
        if (const auto proven = m_session.WaitForProvenReply(Clock::duration::zero())) {
            m_report.Reply(proven->code, proven->text, true, proven->at);
            return AfterProvenReply(*proven);
        }
        // A camera that shows the change overrules the refusal; the outcome logged is done.
        if (now && m_command.check(*now).empty()) {
            LogOutcome(ChangeOutcome::kDone);
            return Verified(*now,
                            "a refusal came, but the camera shows the change: done and "
                            "verified");
        }
        LogOutcome(ChangeOutcome::kRefused);
        // The verification is reported as failed only when the camera answered the search.
        if (now) m_report.Verified(false);
        return m_report.End(kExitRefused, "refused",
                            std::string(refused) + (now ? "; the camera shows no change"
                                                        : "; the camera did not answer a search "
                                                          "afterwards"),
                            true);
    }

    // The entry is logged as no answer before the search; should the search show the change,
    // Verified adds a confirmation line while the logged outcome stays no answer.
    int AfterSilence() {
        // Measured from when the command went out, so with an 8 s timeout the note reads about
        // "8.0 s".
        const auto silent = Clock::now() - m_session.CommandSent();
        LogOutcome(ChangeOutcome::kNoAnswer);
        m_report.Note("no reply in " + MeasuredSeconds(silent) + " s",
                      {"replySeconds", MeasuredSeconds(silent), true});
        if (!m_options.verify) {
            return m_report.End(kExitUnreachable, "no answer",
                                "outcome unknown: no reply, and --no-verify leaves the camera "
                                "unchecked");
        }
        const auto now = LookForTheChange();
        if (!now) {
            return m_report.End(kExitUnreachable, "no answer",
                                "outcome unknown: the camera did not answer a search since");
        }
        const std::string differing = m_command.check(*now);
        if (differing.empty()) return Verified(*now, "done and verified");
        m_report.Verified(false);
        // A camera that answered but shows a difference still exits as unreachable, not as
        // kExitNotConfirmed.
        return m_report.End(kExitUnreachable, "no answer",
                            "no change seen: the camera reports " + differing);
    }

    const DeviceCommand& m_command;
    const DeviceCommandOptions& m_options;
    CliSession& m_session;
    CommandReport& m_report;
    ChangeEntry& m_change;
};

// Sends the command to the device `found` on `session` and follows it to its end.
int SendFound(const DeviceCommand& command, const DeviceCommandOptions& options,
              const std::string& password, CliSession& session, const FoundDevice& found,
              CommandReport& report, ChangeEntry& change) {
    // The MAC and the settings before the change come from the search record, so the log has them
    // even if sending fails.
    change.mac = FieldText(found.record.mac);
    change.before = RecordSettings(found.record);
    // The target holds c_str pointers into options.user and `password`, which must stay alive and
    // unchanged while the command is sent.
    const DeviceTarget target{&found.record, options.user.c_str(), password.c_str()};
    report.Sent();
    // When sending fails, the entry is logged as no answer and EndCommand is not called.
    if (!session.SendCommand(found, target, command.kind, command.makePayload(found.record))) {
        change.outcome = ChangeOutcome::kNoAnswer;
        LogChange(command.name, ChangeEntryLine(change));
        return report.End(kExitFailed, "failed",
                          "the command could not be sent (is a field too long?)", true);
    }
    // EndCommand follows every run that sent the command, whatever its status.
    const int status = CommandRun(command, options, session, report, change).AfterSend();
    session.EndCommand();
    return status;
}

}  // namespace

int SendDeviceCommand(const DeviceCommand& command, const DeviceCommandOptions& options,
                      CliSession& session, const FoundDevice& found) {
    // No password prompt and no shared-id check here: a missing password is sent as an empty one.
    CommandReport report(command.name, options.deviceId, options.json, options.quiet);
    ChangeEntry change = CommandEntry(command, options);
    return SendFound(command, options, options.password.value_or(""), session, found, report,
                     change);
}

int RunDeviceCommand(const DeviceCommand& command, const DeviceCommandOptions& options) {
    const char* name = command.name;
    CommandReport report(name, options.deviceId, options.json, options.quiet);
    ChangeEntry change = CommandEntry(command, options);

    // The password is settled before any session opens; without one the command exits with
    // kExitUsage, and nothing is reported or logged.
    const auto password = PasswordOrAsk(name, options.password, options.user, options.deviceId);
    if (!password) return kExitUsage;
    std::string error;
    auto session = CliSession::Open(options.interfaceName, error, options.replySeconds);
    // A session that cannot open ends the command before any search, and nothing reaches the
    // change log.
    if (!session) return report.End(kExitFailed, "failed", error, true);

    SearchRounds rounds;
    rounds.seconds = options.searchSeconds;
    // The search ends when FoundWithItsClones says so, or after searchSeconds.
    session->Search(
        rounds, [](const FoundDevice&) {}, FoundWithItsClones(*session, options));
    const auto found = session->Latest(options.deviceId);
    if (!found)
        return EndWithoutDevice(name, change, report, "device with id '" + options.deviceId + "'",
                                options.searchSeconds);

    // Several MACs under one id stop the command unless forced, and nothing is logged; e.g. "2
    // devices answer to id 'cam1' (MAC a, b)".
    if (found->macs.size() > 1 && !options.force) {
        std::string macs;
        // Joins the MACs with ", ", with no separator before the first.
        for (const std::string& mac : found->macs) macs += (macs.empty() ? "" : ", ") + mac;
        return report.End(kExitSharedId, "not sent",
                          std::to_string(found->macs.size()) + " devices answer to id '" +
                              options.deviceId + "' (MAC " + macs +
                              "): the command would reach every one of them. Nothing was sent; "
                              "give --force to send it anyway",
                          true);
    }

    return SendFound(command, options, *password, *session, *found, report, change);
}
