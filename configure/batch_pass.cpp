#include "configure/batch_pass.h"

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "base/text_field.h"
#include "configure/apply_verdict.h"
#include "configure/network_settings.h"
#include "configure/plan_checks.h"
#include "configure/reply_matcher.h"
#include "discovery/change_records.h"
#include "onvif/onvif_target.h"

namespace {

using Clock = std::chrono::steady_clock;

// The pause between the two channels' copies of set-name and set-port, as the network
// settings page makes it.
constexpr int kCommandPauseMs = 200;

// The replies of the camera in flight. A channel hands a reply to the handler it held when the
// reply came in, also after another one was registered, so the handler's context lives as
// long as the process; a pass takes the replies only while it runs (one pass at a time).
class PassReplies {
public:
    static PassReplies& Instance() {
        static auto* replies = new PassReplies;
        return *replies;
    }

    static int32_t OnReply(int32_t code, const char* text, const void* record, void* context) {
        if (code == 0 || !context) return -1;
        CommandReply reply{code, text ? text : "", {}, Clock::now()};
        if (record) reply.record = *static_cast<const DeviceRecord*>(record);
        static_cast<PassReplies*>(context)->Take(reply);
        return code == 200 ? 0 : -1;
    }

    // A camera's commands go out: from now on its replies count.
    void Start(const std::string& cameraId) {
        std::lock_guard lock(m_mutex);
        m_matcher.Start(cameraId);
        m_replies.clear();
    }

    // The verdict of the replies that come by `waitMs` after now: the first decisive one, or
    // no reply. The camera's replies count no longer afterwards.
    ApplyJudgement Await(const CameraSettings& requested, int waitMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
        std::unique_lock lock(m_mutex);
        ApplyJudgement judgement;
        m_changed.wait_until(lock, deadline, [&] {
            judgement = JudgeReplies(requested, m_replies, false);
            return judgement.verdict != ApplyVerdict::kWaiting;
        });
        if (judgement.verdict == ApplyVerdict::kWaiting)
            judgement = JudgeReplies(requested, m_replies, true);
        m_matcher.End();
        return judgement;
    }

    // The camera's commands could not go out: its replies count no longer.
    void End() {
        std::lock_guard lock(m_mutex);
        m_matcher.End();
    }

private:
    void Take(const CommandReply& reply) {
        std::lock_guard lock(m_mutex);
        if (!m_matcher.Take(reply)) return;
        m_replies.push_back({reply.code, reply.text, RecordSettings(reply.record),
                             FieldText(reply.record.takenIp)});
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    ReplyMatcher m_matcher;
    std::vector<ApplyReply> m_replies;  // of the camera in flight
};

// The first device service at an IPv4 address, as the network settings page takes it.
std::optional<OnvifTarget> DeviceService(const OnvifDevice& device) {
    for (const std::string& xaddr : device.xaddrs)
        if (const auto target = ParseOnvifTarget(xaddr)) return target;
    return std::nullopt;
}

// Whether an ONVIF device's settings are its plan already.
bool ShowsPlan(const OnvifDeviceSettings& now, const PlannedSetting& setting) {
    return !now.dhcp && now.address == setting.ip && now.mask == setting.mask &&
           now.gateway == setting.gateway &&
           (setting.port.empty() || std::to_string(now.httpPort) == setting.port) &&
           (setting.name.empty() || now.name == setting.name);
}

// What a refused, rejected or unanswered call of a device service leaves of a row.
BatchRowStatus OnvifFailureStatus(CgiFailure failure, const std::string& reason) {
    switch (failure) {
        case CgiFailure::kRefused:
            return {BatchRowState::kRefused, {}};
        case CgiFailure::kRejected:
            return {BatchRowState::kRejected, reason};
        default:
            return {BatchRowState::kNoReply, {}};
    }
}

ChangeOutcome OnvifOutcome(CgiFailure failure) {
    switch (failure) {
        case CgiFailure::kNone:
            return ChangeOutcome::kDone;
        case CgiFailure::kRefused:
            return ChangeOutcome::kRefused;
        case CgiFailure::kRejected:
            return ChangeOutcome::kRejected;
        default:
            return ChangeOutcome::kNoAnswer;
    }
}

std::string RejectionDetail(const ApplyJudgement& judgement) {
    std::string notShown;
    for (const std::string& label : judgement.notShown)
        notShown += (notShown.empty() ? "" : ", ") + label;
    return notShown.empty() ? judgement.status : judgement.status + "; not taken: " + notShown;
}

class Pass {
public:
    Pass(const std::vector<BatchTarget>& targets, const BatchPassServices& services,
         const BatchPassOptions& options,
         const std::function<void(std::size_t, const BatchRowStatus&)>& onRow)
        : m_targets(targets),
          m_services(services),
          m_options(options),
          m_onRow(onRow),
          m_rows(targets.size()) {}

    void Run(const std::atomic<bool>& stop) {
        const auto& commands = m_services.commands;
        PassReplies& replies = PassReplies::Instance();
        for (VeskorHandle channel : {m_options.broadcast, m_options.multicast})
            if (channel) commands.setReplyHandler(channel, &PassReplies::OnReply, &replies);
        for (std::size_t row = 0; row < m_targets.size(); ++row) {
            if (stop) {
                for (; row < m_targets.size(); ++row) Set(row, {BatchRowState::kStopped, {}});
                break;
            }
            if (m_targets[row].onvif.endpoint.empty())
                SendOurs(row, replies);
            else
                SendOnvif(row);
        }
        VerifySent();
    }

private:
    void Set(std::size_t row, BatchRowStatus status) {
        m_rows[row].status = std::move(status);
        if (m_onRow) m_onRow(row, m_rows[row].status);
    }

    void Log(const std::string& line) {
        std::string error;
        if (AppendChangeLine(ChangeLogPath(), line, error) || m_logFailed) return;
        m_logFailed = true;
        if (m_options.onChangeLogFailure) m_options.onChangeLogFailure(error);
    }

    // One of our cameras: the commands whose setting differs from what it showed, on both
    // channels, and the verdict of its replies.
    void SendOurs(std::size_t row, PassReplies& replies) {
        const BatchTarget& target = m_targets[row];
        const PlannedSetting& plan = target.setting;
        const DeviceRecord& before = target.before;
        const PlanDifferences differences = RecordDifferences(plan, before);
        if (differences.Empty())
            return Set(row, {BatchRowState::kUnchanged, "already at its planned settings"});
        Set(row, {BatchRowState::kSending, {}});

        const DeviceRecord settings =
            NetworkSettingsRecord({.currentName = FieldText(before.name),
                                   .currentMac = FieldText(before.mac),
                                   .ip = plan.ip,
                                   .mask = plan.mask,
                                   .gateway = plan.gateway,
                                   .port = plan.port.empty() ? FieldText(before.port) : plan.port});
        DeviceRecord outgoing = settings;
        std::memcpy(outgoing.opaque, before.opaque, sizeof outgoing.opaque);
        const auto* networkPayload =
            reinterpret_cast<const uint8_t*>(&outgoing) + VESKOR_NETWORK_PAYLOAD_OFFSET;
        const DeviceTarget deviceTarget{&before, m_options.user.c_str(),
                                        m_options.password.c_str()};

        replies.Start(plan.id);
        // Every command that went out is logged; after one that could not, none goes.
        std::vector<std::string> sent;
        bool failed = false;
        const auto send = [&](const char* command, int32_t kind, const void* payload, int pause) {
            if (failed) return;
            failed = !SendOnBothChannels(m_services.commands, m_options.broadcast,
                                         m_options.multicast, deviceTarget, kind, payload, pause);
            if (!failed) sent.push_back(command);
        };
        if (!differences.network.empty()) send("set-network", SetNetwork, networkPayload, 0);
        if (!differences.name.empty())
            send("set-name", SetDeviceName, plan.name.c_str(), kCommandPauseMs);
        if (!differences.port.empty()) send("set-port", SetPort, outgoing.port, kCommandPauseMs);
        if (sent.empty()) {
            replies.End();
            return Set(row, {BatchRowState::kRejected, "the command could not be sent"});
        }
        ChangeEntry entry = SettingsChangeEntry(before, settings, sent, plan.name);
        entry.batch = m_options.batch;
        Log(ChangeEntryLine(entry));

        const ApplyJudgement judgement =
            replies.Await(entry.requested, m_services.commands.replyWaitMs);
        Log(OutcomeLine(entry.key, VerdictOutcome(judgement.verdict)));
        switch (judgement.verdict) {
            case ApplyVerdict::kDone:
                return Sent(row, true, {BatchRowState::kReplied, {}});
            case ApplyVerdict::kRefused:
                return Set(row, {BatchRowState::kRefused, {}});
            case ApplyVerdict::kRejected:
                return Set(row, {BatchRowState::kRejected, RejectionDetail(judgement)});
            default:
                return Sent(row, false, {BatchRowState::kNoReply, {}});
        }
    }

    // An ONVIF device alone: its interface read, then its plan through its device service.
    void SendOnvif(std::size_t row) {
        const BatchTarget& target = m_targets[row];
        const PlannedSetting& plan = target.setting;
        // The device service sets a default gateway but has no request that removes one.
        if (plan.gateway.empty())
            return Set(row, {BatchRowState::kRejected,
                             "nothing sent: an ONVIF device cannot have its gateway removed; "
                             "give a gateway"});
        const auto service = DeviceService(target.onvif);
        if (!service)
            return Set(row, {BatchRowState::kRejected,
                             "nothing sent: the device gives no device service at an IPv4 "
                             "address"});
        Set(row, {BatchRowState::kSending, {}});
        const OnvifAccess access{*service, m_options.user, m_options.password};
        const CgiCancel cancel;  // a device whose calls started finishes them
        OnvifDeviceSettings now;
        std::string reason;
        const CgiFailure read = m_services.commands.readOnvif(access, cancel, now, reason);
        if (read != CgiFailure::kNone) {
            BatchRowStatus status = OnvifFailureStatus(read, reason);
            if (status.state == BatchRowState::kNoReply)
                status.detail = "nothing sent: the device did not answer at " + service->host;
            return Set(row, status);
        }
        if (ShowsPlan(now, plan))
            return Set(row, {BatchRowState::kUnchanged, "already at its planned settings"});

        OnvifNetworkChange change = OnvifChangeOf(plan);
        change.interfaceToken = now.interfaceToken;
        ChangeEntry entry = NewChangeEntry("wizard");
        entry.source = "onvif";
        entry.batch = m_options.batch;
        entry.cameraId = target.onvif.endpoint;
        entry.mac = now.mac;
        entry.before = {.ip = now.address,
                        .mask = now.mask,
                        .gateway = now.gateway,
                        .port = std::to_string(now.httpPort),
                        .name = now.name,
                        .dhcp = now.dhcp};
        entry.requested = {
            .ip = plan.ip, .mask = plan.mask, .gateway = plan.gateway, .dhcp = false};
        entry.commands = {"set-network"};
        if (change.name) {
            entry.commands.push_back("set-name");
            entry.requested.name = plan.name;
        }
        if (change.httpPort) {
            entry.commands.push_back("set-port");
            entry.requested.port = plan.port;
        }
        Log(ChangeEntryLine(entry));
        const CgiFailure applied = m_services.commands.applyOnvif(access, cancel, change, reason);
        Log(OutcomeLine(entry.key, OnvifOutcome(applied)));
        if (applied == CgiFailure::kNone) return Sent(row, true, {BatchRowState::kReplied, {}});
        const BatchRowStatus status = OnvifFailureStatus(applied, reason);
        if (status.state == BatchRowState::kNoReply) return Sent(row, false, status);
        Set(row, status);
    }

    // A camera that took its settings or may have: the search at the end looks for it.
    void Sent(std::size_t row, bool replied, BatchRowStatus status) {
        m_rows[row].toVerify = true;
        m_rows[row].replied = replied;
        Set(row, std::move(status));
    }

    // What the camera of `row` shows that differs from its plan as the search last saw it;
    // nothing while the search did not see it.
    std::optional<std::string> Differences(std::size_t row) const {
        const BatchTarget& target = m_targets[row];
        if (!target.onvif.endpoint.empty()) {
            const auto seen = m_onvifSeen.find(target.onvif.endpoint);
            if (seen == m_onvifSeen.end()) return std::nullopt;
            return OnvifDifferences(target.setting, seen->second);
        }
        const auto seen = m_seen.find(target.setting.id);
        if (seen == m_seen.end()) return std::nullopt;
        return RecordDifferences(target.setting, seen->second).Text();
    }

    // One search for every camera sent, until each shows its plan or the limit has passed;
    // each row ends by what it showed, and the change log gets the confirmations.
    void VerifySent() {
        std::vector<std::size_t> rows;
        for (std::size_t row = 0; row < m_rows.size(); ++row)
            if (m_rows[row].toVerify) rows.push_back(row);
        if (rows.empty()) return;
        const auto allShown = [&] {
            for (std::size_t row : rows)
                if (Differences(row) != std::string()) return false;
            return true;
        };
        // The cameras sent are looked for also after a stop: the page shows where they are.
        const std::atomic<bool> goOn{false};
        if (m_services.verifySearch)
            m_services.verifySearch(m_options.verifyLimit, goOn,
                                    [&](const DeviceRecord* record, const OnvifDevice* onvif) {
                                        if (record) m_seen[FieldText(record->id)] = *record;
                                        if (onvif) m_onvifSeen[onvif->endpoint] = *onvif;
                                        return allShown();
                                    });
        std::vector<DeviceRecord> verified;
        std::vector<SeenCamera> onvifVerified;
        for (std::size_t row : rows) {
            const Verification verification =
                JudgeVerification(m_rows[row].replied, Differences(row));
            const BatchRowState state = verification.verified ? BatchRowState::kVerified
                                        : m_rows[row].replied ? BatchRowState::kNotConfirmed
                                                              : BatchRowState::kNoReply;
            Set(row, {state, verification.message});
            if (!verification.verified) continue;
            const BatchTarget& target = m_targets[row];
            if (target.onvif.endpoint.empty())
                verified.push_back(m_seen[target.setting.id]);
            else
                onvifVerified.push_back({target.onvif.endpoint, OnvifSettingsOf(target.setting)});
        }
        std::string error;
        const bool confirmed = ConfirmFoundChanges(verified, "verify", error) &&
                               ConfirmSeenCameras(onvifVerified, "verify", error);
        if (!confirmed && !m_logFailed && m_options.onChangeLogFailure) {
            m_logFailed = true;
            m_options.onChangeLogFailure(error);
        }
    }

    struct Row {
        BatchRowStatus status;
        bool toVerify = false;  // sent, and it replied done or not at all
        bool replied = false;   // its reply said done
    };

    const std::vector<BatchTarget>& m_targets;
    const BatchPassServices& m_services;
    const BatchPassOptions& m_options;
    const std::function<void(std::size_t, const BatchRowStatus&)>& m_onRow;
    std::vector<Row> m_rows;
    bool m_logFailed = false;
    std::map<std::string, DeviceRecord> m_seen;      // by id, as the search last saw them
    std::map<std::string, OnvifDevice> m_onvifSeen;  // by endpoint
};

}  // namespace

void RunBatchPass(const std::vector<BatchTarget>& targets, const BatchPassServices& services,
                  const BatchPassOptions& options,
                  const std::function<void(std::size_t row, const BatchRowStatus& status)>& onRow,
                  const std::atomic<bool>& stop) {
    Pass(targets, services, options, onRow).Run(stop);
}
