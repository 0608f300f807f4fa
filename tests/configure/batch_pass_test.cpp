// The pass over many cameras against fake cameras: what each row ends as, what is sent to whom,
// what the change log keeps, and Stop.

#include "configure/batch_pass.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <map>
#include <mutex>

#include "base/text_field.h"
#include "tests/base/temp_dir.h"
#include "tests/configure/fake_settings_services.h"

namespace {

// Two distinct handles. The pass sends each command on both, broadcast first and then multicast,
// as the parity check in the first test shows.
const VeskorHandle kBroadcast = reinterpret_cast<VeskorHandle>(0x200);
const VeskorHandle kMulticast = reinterpret_cast<VeskorHandle>(0x100);

// Each value picks a branch of the switch in FakeSite::Command.
enum class Camera {
    kTakes,         // takes every command and replies 200
    kRefuses,       // 401
    kRejects,       // 400, keeps its settings
    kSilentTakes,   // takes every command without a reply; the search sees it moved
    kSilentGone,    // no reply, and not heard by the search
    kRepliesKeeps,  // replies 200 showing the change, but the search sees its old settings
    kStraySilent,   // silent, while another camera replies 200 showing this one's plan
};

// One entry per command per channel, in send order.
struct Sent {
    std::string id;
    VeskorHandle channel;
    int32_t kind;
    DeviceRecord network{};  // SetNetwork: the record the payload was cut from
    std::string text;        // SetDeviceName, SetPort
};

// Cameras that answer commands through the registered reply handlers, on a thread of their
// own as the search library does, and a search at the end that hears what they show.
class FakeSite {
public:
    struct Device {
        Camera behaviour;
        DeviceRecord now;  // what the camera shows
    };

    DeviceRecord& Add(const std::string& id, Camera behaviour) {
        Device& device = devices[id];
        device.behaviour = behaviour;
        CopyToField(device.now.id, id);
        CopyToField(device.now.ip, "192.168.1.168");
        CopyToField(device.now.mask, "255.255.255.0");
        CopyToField(device.now.gateway, "192.168.1.1");
        CopyToField(device.now.port, "80");
        CopyToField(device.now.name, "IPCAM");
        CopyToField(device.now.mac, "00:11:22:33:44:55");
        std::memset(device.now.opaque, 0xA5, sizeof device.now.opaque);
        return device.now;
    }

    // Builds the pass's services over this site. Commands go to Command. Pauses do nothing and the
    // reply wait is 150 ms. ONVIF reads and applies are logged as text. The verification search
    // reports what the devices now show.
    BatchPassServices Services() {
        BatchPassServices services;
        services.commands.setReplyHandler = [this](VeskorHandle channel, VeskorCallback callback,
                                                   void* context) {
            // The handler map is shared with Reply and guarded by `mutex`.
            std::lock_guard lock(mutex);
            handlers[channel] = {callback, context};
            return 0;
        };
        services.commands.sendCommand = [this](VeskorHandle channel, const DeviceTarget* target,
                                               int32_t kind, const void* payload) {
            return Command(channel, *target, kind, payload);
        };
        services.commands.pause = [](int) {};
        services.commands.replyWaitMs = 150;
        services.commands.readOnvif = [this](const OnvifAccess& access, const CgiCancel&,
                                             OnvifDeviceSettings& settings, std::string&) {
            onvifCalls.push_back("read " + access.target.host);
            settings = onvifSettings;
            return CgiFailure::kNone;
        };
        services.commands.applyOnvif = [this](const OnvifAccess& access, const CgiCancel&,
                                              const OnvifNetworkChange& change, std::string&) {
            onvifCalls.push_back("apply " + access.target.host + " " + change.address + " " +
                                 change.interfaceToken);
            // Moves the ONVIF device's heard host to the new address, so the search afterwards
            // hears it at its plan.
            onvifNow.host = change.address;
            return CgiFailure::kNone;
        };
        services.verifySearch = [this](std::chrono::milliseconds, const std::atomic<bool>&,
                                       const auto& heard) {
            // Counted so the tests can check how many searches one pass makes.
            ++searches;
            for (const auto& [id, device] : devices)
                if (device.behaviour != Camera::kSilentGone && heard(&device.now, nullptr)) return;
            if (!onvifNow.endpoint.empty()) heard(nullptr, &onvifNow);
        };
        return services;
    }

    // Keeps send order, so even indexes are the broadcast copies and odd ones the multicast
    // copies.
    std::vector<Sent> SentTo(const std::string& id) const {
        std::vector<Sent> to;
        for (const Sent& s : sent)
            if (s.id == id) to.push_back(s);
        return to;
    }

    std::map<std::string, Device> devices;
    std::vector<Sent> sent;
    // Only kStraySilent cameras use it.
    std::string strayFrom;  // the camera whose record a stray reply carries
    OnvifDeviceSettings onvifSettings;
    OnvifDevice onvifNow;  // what a WS-Discovery probe hears of the ONVIF device
    std::vector<std::string> onvifCalls;
    int searches = 0;

private:
    // Records the command and works out what the camera would show after it, then replies as the
    // camera's behaviour says. A SetNetwork payload is the record from
    // VESKOR_NETWORK_PAYLOAD_OFFSET onward; it is copied back at the same offset so its fields
    // read as a DeviceRecord. Other kinds carry a C string.
    int32_t Command(VeskorHandle channel, const DeviceTarget& target, int32_t kind,
                    const void* payload) {
        Sent s{FieldText(target.record->id), channel, kind, {}, {}};
        if (kind == SetNetwork)
            std::memcpy(reinterpret_cast<uint8_t*>(&s.network) + VESKOR_NETWORK_PAYLOAD_OFFSET,
                        payload, sizeof(DeviceRecord) - VESKOR_NETWORK_PAYLOAD_OFFSET);
        else
            s.text = static_cast<const char*>(payload);
        sent.push_back(s);
        Device& device = devices.at(s.id);
        DeviceRecord after = device.now;
        // Only ip, mask and gateway come from the network payload. The port and the name change
        // only through their own commands, and any kind other than SetNetwork and SetPort is taken
        // as a name.
        if (kind == SetNetwork) {
            std::memcpy(after.ip, s.network.ip, sizeof after.ip);
            std::memcpy(after.mask, s.network.mask, sizeof after.mask);
            std::memcpy(after.gateway, s.network.gateway, sizeof after.gateway);
        } else {
            if (kind == SetPort)
                CopyToField(after.port, s.text);
            else
                CopyToField(after.name, s.text);
        }
        switch (device.behaviour) {
            case Camera::kTakes:
                device.now = after;
                // Keeps the change and replies 200 showing it.
                Reply(channel, 200, "200 OK", after);
                break;
            case Camera::kSilentTakes:
                device.now = after;
                break;
            case Camera::kRefuses:
                // Refusals reply showing the settings the camera still has.
                Reply(channel, 401, "401 Unauthorized", device.now);
                break;
            case Camera::kRejects:
                Reply(channel, 400, "400 Bad Request", device.now);
                break;
            // The reply shows the change but `now` stays as it was, so the search later hears the
            // old address.
            case Camera::kRepliesKeeps:
                Reply(channel, 200, "200 OK", after);
                break;
            case Camera::kStraySilent: {
                // The reply carries this camera's planned settings under another camera's id, so
                // the pass must not count it as this camera's answer.
                DeviceRecord stray = after;
                CopyToField(stray.id, strayFrom);
                Reply(channel, 200, "200 OK", stray);
                break;
            }
            case Camera::kSilentGone:
                break;
        }
        // Returns 0 whatever the behaviour; only the replies and the search tell the cameras
        // apart.
        return 0;
    }

    // The handler is copied out under the lock and called after it is released, so the mutex is
    // not held while the pass's handler runs.
    void Reply(VeskorHandle channel, int32_t code, const char* text, const DeviceRecord& record) {
        std::pair<VeskorCallback, void*> handler;
        {
            std::lock_guard lock(mutex);
            handler = handlers[channel];
        }
        DeliverReply(handler, code, text, record);
    }

    std::mutex mutex;
    std::map<VeskorHandle, std::pair<VeskorCallback, void*>> handlers;
};

// Every plan starts from the factory address. An empty port and an empty name leave the camera's
// own, as the plan tests show.
PlannedSetting Plan(const std::string& id, const std::string& ip, const std::string& name = "") {
    return {.id = id,
            .currentIp = "192.168.1.168",
            .ip = ip,
            .mask = "255.255.255.0",
            .gateway = "192.168.1.1",
            .port = "",
            .name = name};
}

class BatchPassTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(state.Path().empty());
        setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    }
    void TearDown() override { unsetenv("XDG_STATE_HOME"); }

    // Runs the pass; the states each row went through, in order.
    std::vector<std::vector<BatchRowState>> Run(
        const std::vector<BatchTarget>& targets, std::atomic<bool>& stop,
        const std::function<void(std::size_t)>& onEach = {}) {
        // `end` keeps each row's last status; `states` keeps the whole sequence.
        std::vector<std::vector<BatchRowState>> states(targets.size());
        end.assign(targets.size(), {});
        const BatchPassOptions options{.broadcast = kBroadcast,
                                       .multicast = kMulticast,
                                       .user = "admin",
                                       .password = "secret",
                                       .batch = "b7"};
        // The callback runs for each status change of a row; onEach sees the row after its status
        // is stored.
        RunBatchPass(
            targets, site.Services(), options,
            [&](std::size_t row, const BatchRowStatus& status) {
                states[row].push_back(status.state);
                end[row] = status;
                if (onEach) onEach(row);
            },
            stop);
        return states;
    }

    TempDir state;
    FakeSite site;
    std::vector<BatchRowStatus> end;
};

// Eight rows of fake cameras and two ONVIF rows go through one pass, and the rows, the sends and
// the change log are checked afterwards.
TEST_F(BatchPassTest, EachCameraEndsByItsRepliesAndTheSearch) {
    struct Case {
        const char* what;
        Camera camera;
        PlannedSetting plan;
        BatchRowState state;
        std::string detail;
        // Each kind is listed once, though it is sent on both channels.
        std::vector<int32_t> kinds;  // of the commands sent, each on both channels
        std::optional<ChangeOutcome> logged;
    };
    // The cases show that the state and the logged outcome can differ. K is logged as kDone but
    // ends kNotConfirmed, because the search still hears 192.168.1.168. U is already at its plan,
    // so nothing is sent and nothing is logged. N differs only in name, so only SetDeviceName goes
    // out.
    const Case cases[] = {
        {"refused: the next cameras still go",
         Camera::kRefuses,
         Plan("R", "192.168.1.21"),
         BatchRowState::kRefused,
         "",
         {SetNetwork},
         ChangeOutcome::kRefused},
        {"silent, found at its new address",
         Camera::kSilentTakes,
         Plan("S", "192.168.1.22"),
         BatchRowState::kVerified,
         "no reply, but done and verified",
         {SetNetwork},
         ChangeOutcome::kNoAnswer},
        {"silent and not found",
         Camera::kSilentGone,
         Plan("G", "192.168.1.23"),
         BatchRowState::kNoReply,
         "no reply, and the camera did not answer the search since",
         {SetNetwork},
         ChangeOutcome::kNoAnswer},
        {"done and verified, network and name",
         Camera::kTakes,
         Plan("D", "192.168.1.24", "Gate"),
         BatchRowState::kVerified,
         "done and verified",
         {SetNetwork, SetDeviceName},
         ChangeOutcome::kDone},
        {"only the name differs: only set-name",
         Camera::kTakes,
         Plan("N", "192.168.1.168", "Yard"),
         BatchRowState::kVerified,
         "done and verified",
         {SetDeviceName},
         ChangeOutcome::kDone},
        {"at its plan already: nothing sent",
         Camera::kTakes,
         Plan("U", "192.168.1.168"),
         BatchRowState::kUnchanged,
         "already at its planned settings",
         {},
         std::nullopt},
        {"rejected with the reason",
         Camera::kRejects,
         Plan("J", "192.168.1.25"),
         BatchRowState::kRejected,
         "400 Bad Request; not taken: IP address",
         {SetNetwork},
         ChangeOutcome::kRejected},
        {"replied, but the search shows the old address",
         Camera::kRepliesKeeps,
         Plan("K", "192.168.1.26"),
         BatchRowState::kNotConfirmed,
         "not confirmed: the camera now reports ip=192.168.1.168",
         {SetNetwork},
         ChangeOutcome::kDone},
    };
    std::vector<BatchTarget> targets;
    for (const Case& c : cases) {
        // Copied, so the row's `before` is the camera as it was before any command.
        const DeviceRecord before = site.Add(c.plan.id, c.camera);
        targets.push_back({.setting = c.plan, .before = before});
    }
    // An ONVIF device without a gateway in its plan, and one that takes its plan.
    PlannedSetting noGateway = Plan("urn:uuid:1", "192.168.1.27");
    noGateway.gateway.clear();
    OnvifDevice onvif;
    onvif.endpoint = "urn:uuid:1";
    targets.push_back({.setting = noGateway, .onvif = onvif});
    onvif.endpoint = "urn:uuid:2";
    onvif.xaddrs = {"http://192.168.1.90/onvif/device_service"};
    onvif.host = "192.168.1.90";
    onvif.port = 80;
    site.onvifNow = onvif;
    site.onvifSettings.interfaceToken = "eth0";
    site.onvifSettings.address = "192.168.1.90";
    site.onvifSettings.mask = "255.255.255.0";
    site.onvifSettings.gateway = "192.168.1.1";
    site.onvifSettings.httpPort = 80;
    targets.push_back({.setting = Plan("urn:uuid:2", "192.168.1.28"), .onvif = onvif});

    std::atomic<bool> stop{false};
    const auto states = Run(targets, stop);

    const auto entries = ReadChangeLog(ChangeLogPath());
    std::map<std::string, ChangeEntry> logged;
    // Each camera gets at most one entry, tagged with the pass's batch id and "wizard".
    for (const ChangeEntry& entry : entries) {
        EXPECT_TRUE(logged.emplace(entry.cameraId, entry).second)
            << "one entry per camera: " << entry.cameraId;
        EXPECT_EQ(entry.batch, "b7");
        EXPECT_EQ(entry.from, "wizard");
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(end[i].state, c.state);
        EXPECT_EQ(end[i].detail, c.detail);
        std::vector<int32_t> kinds;
        const std::vector<Sent> sent = site.SentTo(c.plan.id);
        // Even sends must be on broadcast and odd ones on multicast, so kinds are taken from the
        // even ones only.
        for (std::size_t k = 0; k < sent.size(); ++k) {
            EXPECT_EQ(sent[k].channel, k % 2 ? kMulticast : kBroadcast);
            if (k % 2 == 0) kinds.push_back(sent[k].kind);
        }
        EXPECT_EQ(kinds, c.kinds);
        if (!c.kinds.empty()) {
            // Any row that sends something reports kSending first.
            EXPECT_EQ(states[i].front(), BatchRowState::kSending);
        }
        const auto entry = logged.find(c.plan.id);
        ASSERT_EQ(entry != logged.end(), c.logged.has_value());
        if (!c.logged) continue;
        EXPECT_EQ(entry->second.outcome, *c.logged);
        // Only verified rows name what confirmed them.
        EXPECT_EQ(entry->second.confirmedBy.empty(), c.state != BatchRowState::kVerified);
    }
    // The network payload carries the camera's own bytes back, and the plan's settings.
    const Sent network = site.SentTo("D").front();
    EXPECT_EQ(FieldText(network.network.ip), "192.168.1.24");
    EXPECT_EQ(FieldText(network.network.gateway), "192.168.1.1");
    // The 0xA5 filled in by Add comes back: the payload keeps the camera's own bytes beyond the
    // settings.
    EXPECT_EQ(network.network.opaque[0], 0xA5);
    EXPECT_EQ(site.SentTo("D")[2].text, "Gate");

    const std::size_t noGatewayRow = std::size(cases), onvifRow = noGatewayRow + 1;
    EXPECT_EQ(end[noGatewayRow].state, BatchRowState::kRejected);
    EXPECT_NE(end[noGatewayRow].detail.find("gateway"), std::string::npos);
    EXPECT_FALSE(logged.contains("urn:uuid:1"));
    EXPECT_EQ(end[onvifRow].state, BatchRowState::kVerified);
    // The current settings are read first, and the change is applied with the plan's address and
    // the interface token read (eth0).
    EXPECT_EQ(site.onvifCalls, (std::vector<std::string>{"read 192.168.1.90",
                                                         "apply 192.168.1.90 192.168.1.28 eth0"}));
    ASSERT_TRUE(logged.contains("urn:uuid:2"));
    EXPECT_EQ(logged["urn:uuid:2"].source, "onvif");
    EXPECT_EQ(logged["urn:uuid:2"].confirmedBy, "verify");
    // One search serves the whole pass, not one per camera.
    EXPECT_EQ(site.searches, 1);
}

// Two cameras, each with one SetNetwork on both channels, make 4 sends in the first pass.
TEST_F(BatchPassTest, ASecondPassSendsNothingToCamerasAtTheirPlan) {
    std::vector<BatchTarget> targets;
    for (const auto& [id, ip] : {std::pair{"A", "192.168.1.31"}, {"B", "192.168.1.32"}})
        targets.push_back({.setting = Plan(id, ip), .before = site.Add(id, Camera::kTakes)});
    std::atomic<bool> stop{false};
    Run(targets, stop);
    ASSERT_EQ(site.sent.size(), 4u);
    // `before` is refreshed from what each camera now shows, so every row is already at its plan.
    for (BatchTarget& target : targets) target.before = site.devices.at(target.setting.id).now;
    Run(targets, stop);
    EXPECT_EQ(site.sent.size(), 4u);
    for (const BatchRowStatus& row : end) EXPECT_EQ(row.state, BatchRowState::kUnchanged);
    // Nothing was sent in the second pass, so no second search ran.
    EXPECT_EQ(site.searches, 1) << "nothing sent: nothing to look for";
}

TEST_F(BatchPassTest, StopLetsTheCameraInFlightFinishAndSendsNoMore) {
    std::vector<BatchTarget> targets;
    for (const auto& [id, ip] :
         {std::pair{"A", "192.168.1.41"}, {"B", "192.168.1.42"}, {"C", "192.168.1.43"}})
        targets.push_back({.setting = Plan(id, ip, "Cam"), .before = site.Add(id, Camera::kTakes)});
    std::atomic<bool> stop{false};
    // Stop is pressed while the first camera's commands go out.
    Run(targets, stop, [&](std::size_t row) {
        // Stop is set on row 0's first status, kSending, so camera A still finishes its commands.
        if (row == 0) stop = true;
    });
    // 2 commands × 2 channels.
    EXPECT_EQ(site.SentTo("A").size(), 4u) << "set-network and set-name, both channels";
    EXPECT_EQ(end[0].state, BatchRowState::kVerified);
    for (std::size_t row : {1u, 2u}) {
        EXPECT_EQ(end[row].state, BatchRowState::kStopped);
        EXPECT_TRUE(site.SentTo(targets[row].setting.id).empty());
    }
    // Only A reached the change log.
    EXPECT_EQ(ReadChangeLog(ChangeLogPath()).size(), 1u);
}

TEST_F(BatchPassTest, AReplyFromAnotherCameraDoesNotCount) {
    site.strayFrom = "OTHER";
    site.Add("OTHER", Camera::kSilentGone);
    const BatchTarget target{.setting = Plan("A", "192.168.1.50"),
                             .before = site.Add("A", Camera::kStraySilent)};
    std::atomic<bool> stop{false};
    const auto states = Run({target}, stop);
    // The state after kSending: the stray 200 did not move the row on.
    EXPECT_EQ(states[0][1], BatchRowState::kNoReply) << "the stray 200 showed A's plan";
    EXPECT_EQ(end[0].state, BatchRowState::kNoReply);
}

}  // namespace
