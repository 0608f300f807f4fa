/*
 * Carries a network change to a device named by an ONVIF endpoint or an IPv4 address.
 * RunOnvifOrDeviceCommand opens a session and runs our search while a WS-Discovery listing is
 * probed alongside. When the merged result is one of our cameras, it hands the command to
 * RunDeviceCommand. Otherwise SendFound picks a device-service target, and OnvifRun reads the
 * device's settings, applies the change, logs it and, unless verification is off, probes again
 * until the device shows the new address, port and name. Every outcome ends through the
 * CommandReport, with an exit status and a change-log entry.
 */
#include "tools/cli/onvif_device_command.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "base/ascii_text.h"
#include "base/change_log.h"
#include "base/text_escape.h"
#include "base/text_field.h"
#include "discovery/onvif_merge.h"
#include "net/address_text.h"
#include "net/neighbour_table.h"
#include "onvif/device_settings.h"
#include "onvif/onvif_target.h"
#include "tools/cli/cgi_failure.h"
#include "tools/cli/cli_session.h"
#include "tools/cli/command_report.h"
#include "tools/cli/onvif_listing.h"
#include "tools/cli/record_format.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a search goes on once the device was heard over WS-Discovery, so that our search's
// answer, which tells that the device is one of ours, has come in too.
constexpr auto kOursWindow = std::chrono::milliseconds(1000);

constexpr const char kRefused[] = "the camera refused the account (wrong user or password)";

// Runs search rounds until the id is settled. A search answer with that ip ends the search at
// once, but only when the id is an address. Otherwise, once the listing has heard the device (by
// endpoint or by host), the search goes on for kOursWindow longer so that our own answer can still
// arrive.
NamedDevice FindDevice(const std::string& id, CliSession& session, OnvifListing& listing,
                       double seconds) {
    // Any id that does not parse as an address is matched as an endpoint.
    const bool byEndpoint = !ParseAddressText(id).has_value();
    std::vector<DeviceRecord> cameras;
    std::optional<Clock::time_point> heardAt;
    SearchRounds rounds;
    rounds.seconds = seconds;
    rounds.alongside = [&listing] { listing.Probe(); };
    session.Search(
        rounds, [&](const FoundDevice& device) { cameras.push_back(device.record); },
        [&] {
            if (!byEndpoint)
                for (const DeviceRecord& camera : cameras)
                    if (FieldText(camera.ip) == id) return true;
            // heardAt is set only at the first check that finds the device, so the window counts
            // from when the device was first heard.
            if (!heardAt) {
                for (const OnvifListing::Heard& heard : listing.Devices())
                    if (byEndpoint ? heard.device.endpoint == id : heard.device.host == id)
                        heardAt = Clock::now();
            }
            // Example: with the device first heard at time t, this stop condition is true from t +
            // 1000 ms onward.
            return heardAt && Clock::now() - *heardAt >= kOursWindow;
        });
    // The decision is made from everything gathered, not from which condition stopped the search,
    // so a device heard too late for the full window is still found.
    return FindNamedDevice(id, cameras, listing.Devices());
}

// One run for an ONVIF device alone, once found.
class OnvifRun {
public:
    // The command, options, session, report and entry are held by reference and must outlive the
    // run; the change is moved in because Run fills in its interface token.
    OnvifRun(const DeviceCommand& command, OnvifNetworkChange change,
             const DeviceCommandOptions& options, CliSession& session, CommandReport& report,
             ChangeEntry& entry)
        : m_command(command),
          m_change(std::move(change)),
          m_options(options),
          m_session(session),
          m_report(report),
          m_entry(entry) {}

    // The settings are read before anything is sent, because the change needs the device's
    // interface token and the log entry needs its MAC, mask, gateway and DHCP state. A failure
    // before sending ends as "nothing was sent"; a failure after sending is decided by what a
    // later probe shows.
    int Run(const OnvifDevice& device, const OnvifTarget& target, const std::string& password,
            bool plainPassword) {
        OnvifDeviceOptions clientOptions;
        // The per-call timeout is the reply time capped at 10 s, in milliseconds: replySeconds 2.5
        // gives 2500, and 30 gives 10000.
        clientOptions.timeoutMs = static_cast<int>(std::min(m_options.replySeconds, 10.0) * 1000);
        clientOptions.allowPlainPassword = plainPassword;
        OnvifDeviceClient client(target.host, target.port, target.path, m_options.user, password,
                                 clientOptions);
        m_endpoint = device.endpoint;
        // m_before keeps the discovered host, port and name; Differs uses its port when the change
        // leaves the port alone, and Failed uses its host to explain an unreachable device.
        m_before = {device.host, device.port, device.name};
        m_entry.cameraId = device.endpoint;
        // This first before-state comes from discovery alone, so an entry logged on a read failure
        // still says where the device was; it is replaced below once the settings are read.
        m_entry.before = {
            .ip = device.host, .port = std::to_string(device.port), .name = device.name};
        // The interface's token names it in the set; its values are where the device was.
        OnvifDeviceSettings current;
        std::string reason;
        // A read that fails without a client failure passes the reader's own reason as the
        // message; a client failure passes an empty message, so that Failed classifies it by the
        // client's failure.
        if (ReadOnvifDeviceSettings(client, current, false, reason) != CgiFailure::kNone)
            return Failed(client, false,
                          client.LastFailure() == CgiFailure::kNone ? reason : std::string());
        m_change.interfaceToken = current.interfaceToken;
        m_entry.mac = current.mac;
        m_entry.before = {.ip = device.host,
                          .mask = current.mask,
                          .gateway = current.gateway,
                          .port = std::to_string(device.port),
                          .name = device.name,
                          .dhcp = current.dhcp};

        m_report.Sent();
        bool rebooted = false;
        // From here on, a failure goes to Failed with sending true.
        if (client.ApplyNetworkChange(m_change, rebooted) != CgiFailure::kNone)
            return Failed(client, true);
        if (rebooted) m_report.Note("the device restarts", {"rebooted", "true", true});
        Log(ChangeOutcome::kDone);
        // Without verification, a successful apply ends as done with kExitOk and goes unchecked.
        if (!m_options.verify) return m_report.End(kExitOk, "done", "done");
        const auto now = Look();
        // A device that answers no probe after a successful apply still exits with kExitOk; only
        // the line says it was not seen.
        if (!now) return m_report.End(kExitOk, "done", "done, not yet seen");
        const std::string differing = Differs(*now);
        if (differing.empty()) return Verified(*now, "done and verified");
        m_report.Verified(false);
        // The apply succeeded, but the probe shows other values, so the run exits with
        // kExitNotConfirmed and names the differing fields.
        return m_report.End(kExitNotConfirmed, "not confirmed",
                            "not confirmed: the camera now reports " + differing);
    }

private:
    // The host, port and name of the device as WS-Discovery reports it.
    struct Seen {
        std::string host;
        std::uint16_t port = 0;
        std::string name;
    };

    // Sets the outcome on the shared entry and writes the entry's line to the change log under the
    // command's name; each path through Run does this once.
    void Log(ChangeOutcome outcome) {
        m_entry.outcome = outcome;
        LogChange(m_command.name, ChangeEntryLine(m_entry));
    }

    // What a probe shows that differs from the change; with DHCP any address will do.
    std::string Differs(const Seen& now) const {
        // When the change turns DHCP on or sets no address, the address seen is expected, so any
        // address matches; otherwise the address asked for is expected.
        const std::string ip =
            m_change.dhcp || m_change.address.empty() ? now.host : m_change.address;
        // A zero httpPort leaves the port unchanged, so the port found before is expected: before
        // 80 with a change of 0 expects 80.
        const std::uint16_t port = m_change.httpPort ? m_change.httpPort : m_before.port;
        // The name likewise compares with itself when the change sets none; an empty result means
        // that all three fields match.
        return Differing({{"ip", now.host, ip},
                          {"port", std::to_string(now.port), std::to_string(port)},
                          {"name", now.name, m_change.name.value_or(now.name)}});
    }

    // The device as WS-Discovery probes see it now, probed for until it shows the change or
    // the verify time is up; nothing when it did not answer.
    std::optional<Seen> Look() {
        // A listing of its own, opened on the session's adapters, separate from the one used to
        // find the device.
        OnvifListing listing;
        listing.Open(m_session.Adapters(), m_command.name);
        std::optional<Seen> seen;
        // Matches by endpoint rather than host, because the change may have moved the device's
        // address; it keeps the latest report and stops the search once that report matches the
        // change.
        const auto latest = [&] {
            for (const OnvifListing::Heard& heard : listing.Devices())
                if (heard.device.endpoint == m_endpoint)
                    seen = Seen{heard.device.host, heard.device.port, heard.device.name};
            return seen && Differs(*seen).empty();
        };
        SearchRounds rounds;
        rounds.seconds = m_options.verifySeconds;
        rounds.alongside = [&listing] { listing.Probe(); };
        // The devices found by our search are ignored here; only the listing, probed each round,
        // matters.
        m_session.Search(
            rounds, [](const FoundDevice&) {}, latest);
        // Checked once more after the search, so that a reply arriving after the last check is
        // still taken.
        latest();
        return seen;
    }

    // Logs a verify confirmation under the entry's key. When the change turned DHCP on, the
    // address the device took is also reported and logged, since it cannot be known in advance.
    int Verified(const Seen& now, const std::string& line) {
        LogChange(m_command.name, ConfirmationLine(m_entry.key, "verify"));
        m_report.Verified(true);
        if (m_change.dhcp) {
            m_entry.taken = now.host;
            m_report.Note("address " + now.host, {"address", now.host});
            LogChange(m_command.name, TakenAddressLine(m_entry.key, now.host));
        }
        return m_report.End(kExitOk, "done", line);
    }

    // A failed call: before anything was set (`sending` false) or while setting.
    int Failed(const OnvifDeviceClient& client, bool sending, std::string message = {}) {
        const CgiFailure failure = client.LastFailure();
        if (message.empty() && failure == CgiFailure::kRefused) {
            Log(ChangeOutcome::kRefused);
            return m_report.End(kExitRefused, "refused", kRefused, true);
        }
        if (message.empty() && failure == CgiFailure::kRejected) {
            Log(ChangeOutcome::kRejected);
            return m_report.End(
                kExitCameraError, "rejected",
                "the camera could not take the command (" + QuoteForLine(client.LastReason()) + ")",
                true);
        }
        // Any other failure takes CgiFailureExit and CgiFailureText. Before sending, an
        // unreachable device's message gains whatever WhyUnreachable says of its old host.
        const int exit = message.empty() ? CgiFailureExit(failure) : kExitCameraError;
        if (message.empty()) message = CgiFailureText(failure);
        if (!sending) {
            Log(ChangeOutcome::kNoAnswer);
            if (failure == CgiFailure::kUnreachable) {
                const std::string why = WhyUnreachable(m_before.host);
                if (!why.empty()) message += "; " + why;
            }
            return m_report.End(exit, "failed", "nothing was sent: " + message, true);
        }
        // The device went silent while setting: what it shows afterwards decides.
        Log(ChangeOutcome::kNoAnswer);
        // After sending, silence may mean that the change took effect and moved the device, so a
        // probe decides. A match is reported as a verified success even though the call failed;
        // every other case exits with kExitUnreachable.
        if (!m_options.verify)
            return m_report.End(
                kExitUnreachable, "no answer",
                "outcome unknown: " + message + ", and --no-verify leaves the camera unchecked");
        const auto now = Look();
        if (!now)
            return m_report.End(kExitUnreachable, "no answer",
                                "outcome unknown: the camera did not answer a search since");
        const std::string differing = Differs(*now);
        if (differing.empty()) return Verified(*now, "done and verified");
        m_report.Verified(false);
        return m_report.End(kExitUnreachable, "no answer",
                            "no change seen: the camera reports " + differing);
    }

    const DeviceCommand& m_command;
    OnvifNetworkChange m_change;
    const DeviceCommandOptions& m_options;
    CliSession& m_session;
    CommandReport& m_report;
    ChangeEntry& m_entry;
    // The device's endpoint, used to recognise it in later probes whatever its new address.
    std::string m_endpoint;
    Seen m_before;
};

// The common command entry, marked as coming from the ONVIF path.
ChangeEntry OnvifEntry(const DeviceCommand& command, const DeviceCommandOptions& options) {
    ChangeEntry entry = CommandEntry(command, options);
    entry.source = "onvif";
    return entry;
}

// Sends `change` to the ONVIF device found (by a search on `session`) and follows it to its end.
int SendFound(const DeviceCommand& command, OnvifNetworkChange change,
              const DeviceCommandOptions& options, const std::string& password, CliSession& session,
              const OnvifDevice& device, CommandReport& report, ChangeEntry& entry) {
    std::optional<OnvifTarget> target;
    // The first XAddr that ParseOnvifTarget accepts is used; later XAddrs are not parsed once one
    // succeeds.
    for (const std::string& xaddr : device.xaddrs)
        if (!target) target = ParseOnvifTarget(xaddr);
    if (!target)
        return report.End(kExitFailed, "failed",
                          "the device gives no device service at an IPv4 address", true);
    // The warning goes to stderr whatever --json or --quiet asks, before any call is made.
    if (options.plainPassword)
        std::fprintf(stderr,
                     "orvane-cli %s: warning: --plain-password sends the password in clear "
                     "where the device asks for it\n",
                     command.name);
    return OnvifRun(command, std::move(change), options, session, report, entry)
        .Run(device, *target, password, options.plainPassword);
}

}  // namespace

// Merges our cameras with the ONVIF devices heard, using the neighbour table, and the first row
// that names the id decides. A row with a camera yields our id even when the match was on its
// ONVIF endpoint, so that endpoint's camera is handled over our protocol.
NamedDevice FindNamedDevice(const std::string& id, const std::vector<DeviceRecord>& cameras,
                            const std::vector<OnvifListing::Heard>& heard) {
    const bool byEndpoint = !ParseAddressText(id).has_value();
    const auto matches = [&](const OnvifDevice& device) {
        return byEndpoint ? device.endpoint == id : device.host == id;
    };
    std::vector<const DeviceRecord*> records;
    // These are pointers into `cameras`; row.camera and row.onvif index these vectors and the
    // heard list, with a negative value meaning that side is absent.
    for (const DeviceRecord& camera : cameras) records.push_back(&camera);
    std::vector<OnvifDevice> devices;
    for (const OnvifListing::Heard& h : heard) devices.push_back(h.device);
    for (const MergedRow& row : MergeDevices(records, devices, ReadNeighbourTable())) {
        const DeviceRecord* camera =
            row.camera >= 0 ? records[static_cast<std::size_t>(row.camera)] : nullptr;
        const OnvifListing::Heard* device =
            row.onvif >= 0 ? &heard[static_cast<std::size_t>(row.onvif)] : nullptr;
        const bool named = (device && matches(device->device)) ||
                           (camera && !byEndpoint && FieldText(camera->ip) == id);
        if (!named) continue;
        if (camera) return {RecordId(*camera), std::nullopt};
        return {{}, *device};
    }
    // No row names the id: the empty id and no ONVIF device mean nothing was found.
    return {};
}

bool NamesOnvifDevice(const std::string& deviceId) {
    return EqualsIgnoreCase(std::string_view(deviceId).substr(0, 4), "urn:") ||
           ParseAddressText(deviceId).has_value();
}

int RunOnvifOrDeviceCommand(const DeviceCommand& command, OnvifNetworkChange change,
                            const DeviceCommandOptions& options) {
    const char* name = command.name;
    // An id of ours with --plain-password is a usage error; without that option, the id goes
    // straight to RunDeviceCommand.
    if (!NamesOnvifDevice(options.deviceId)) {
        if (options.plainPassword)
            return Failure(name,
                           "--plain-password belongs to ONVIF devices (named by endpoint or "
                           "address)",
                           kExitUsage);
        return RunDeviceCommand(command, options);
    }
    // The password is obtained before any search, so a missing one ends with kExitUsage before the
    // network is used.
    const auto password = PasswordOrAsk(name, options.password, options.user, options.deviceId);
    if (!password) return kExitUsage;
    CommandReport report(name, options.deviceId, options.json, options.quiet);
    ChangeEntry entry = OnvifEntry(command, options);

    std::string error;
    auto session = CliSession::Open(options.interfaceName, error, options.replySeconds);
    if (!session) return report.End(kExitFailed, "failed", error, true);
    NamedDevice found;
    {
        // Its sockets close before the verify step opens its own.
        OnvifListing listing;
        listing.Open(session->Adapters(), name);
        found = FindDevice(options.deviceId, *session, listing, options.searchSeconds);
    }
    // One of our cameras: the session closes first, and the command runs over our protocol with
    // that camera's id and the password already obtained.
    if (!found.ourId.empty()) {
        session.reset();
        DeviceCommandOptions ours = options;
        ours.deviceId = found.ourId;
        ours.password = password;
        return RunDeviceCommand(command, ours);
    }
    // Nothing matched the id: EndWithoutDevice ends the run and names the search time.
    if (!found.onvif)
        return EndWithoutDevice(name, entry, report, "ONVIF device " + options.deviceId,
                                options.searchSeconds);
    return SendFound(command, std::move(change), options, *password, *session, found.onvif->device,
                     report, entry);
}

int SendOnvifDeviceCommand(const DeviceCommand& command, OnvifNetworkChange change,
                           const DeviceCommandOptions& options, CliSession& session,
                           const OnvifDevice& device) {
    // A report and an entry of its own for each device; an absent password is sent as an empty
    // string.
    CommandReport report(command.name, options.deviceId, options.json, options.quiet);
    ChangeEntry entry = OnvifEntry(command, options);
    return SendFound(command, std::move(change), options, options.password.value_or(""), session,
                     device, report, entry);
}
