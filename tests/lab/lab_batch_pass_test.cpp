// The pass over many cameras with the real search library, device service and search at the
// end, on the lab PC's channels: cameras moved and verified, a camera at its plan left alone,
// a second pass that sends nothing, a silent camera that does not hold up the next, a refused
// account, and an ONVIF device alone (played by the lab's camsim at 10.77.3.3).
#include "configure/batch_pass.h"

#include <cstdlib>
#include <thread>

#include "base/change_log.h"
#include "base/text_field.h"
#include "lab_fixture.h"
#include "onvif/onvif_locate.h"

using namespace labtest;
using namespace std::chrono_literals;

namespace {

const char* kNetAttr = "/cgi-bin/hi3510/param.cgi?cmd=getnetattr";

// Adds batch-pass helpers to LabFixture, which has already entered the PC namespace, opened both
// channels and found every camera before each test.
class LabBatchPass : public LabFixture {
protected:
    // Keeps the camera's mask and gateway and leaves the port empty, so only the address and the
    // name vary between plans; currentIp is the address the lab info gave.
    PlannedSetting Plan(const LabCamera& camera, const std::string& ip,
                        const std::string& name = "") {
        return {.id = camera.id,
                .currentIp = camera.ip,
                .ip = ip,
                .mask = camera.mask,
                .gateway = camera.gateway,
                .port = "",
                .name = name};
    }

    // Runs one whole pass and returns the status each row last reported by the time RunBatchPass
    // returns. The callback writes by row index, so a row never reported keeps a default status.
    std::vector<BatchRowStatus> Run(const std::vector<BatchTarget>& targets,
                                    const std::string& password, const std::string& batch) {
        BatchPassServices services = SystemBatchPassServices();
        services.commands.replyWaitMs = 3000;  // the lab's cameras reply at once
        std::vector<BatchRowStatus> end(targets.size());
        // The flag stays false, so nothing cancels the pass from outside.
        const std::atomic<bool> stop{false};
        // Both channel handles come from the fixture's session, so the pass sends on the adapter
        // that session was opened on. The batch label marks the change-log entries this run
        // writes, which EntriesOf counts.
        RunBatchPass(
            targets, services,
            {.broadcast = session_->Handle(Channel::Broadcast),
             .multicast = session_->Handle(Channel::Multicast),
             .user = "admin",
             .password = password,
             .batch = batch,
             .verifyLimit = 8s},
            [&](std::size_t row, const BatchRowStatus& status) { end[row] = status; }, stop);
        return end;
    }

    // The ONVIF device alone that the lab's camsim plays beside its cameras, as WS-Discovery
    // hears it at `host`.
    static std::optional<OnvifDevice> HearOnvif(const std::string& host) {
        // Probes on every adapter and polls for up to ten rounds of half a second, about five
        // seconds, returning the first device heard at host.
        const auto watches = OpenWatchesOnEveryAdapter();
        for (int round = 0; round < 10; ++round) {
            for (const auto& watch : watches) watch->Probe();
            std::this_thread::sleep_for(500ms);
            for (const auto& watch : watches)
                for (const OnvifDevice& device : watch->Devices())
                    if (device.host == host) return device;
        }
        return std::nullopt;
    }

    // Reads the whole log on each call. Every run in these tests uses its own label (lab1 to
    // lab7), so the count of one run never includes another's entries.
    static std::size_t EntriesOf(const std::string& batch) {
        std::size_t count = 0;
        for (const ChangeEntry& entry : ReadChangeLog(ChangeLogPath()))
            count += entry.batch == batch ? 1 : 0;
        return count;
    }
};

// The third plan keeps the camera's own address and has no name, so it must stay unchanged. The
// two log entries show that only the moved cameras were written.
TEST_F(LabBatchPass, MovesTheCamerasAndASecondPassSendsNothing) {
    const LabCamera &first = Camera(0), &second = Camera(1), &third = Camera(2);
    std::vector<BatchTarget> targets = {
        {.setting = Plan(first, "10.77.5.1", "Halle 1"), .before = Found(first)},
        {.setting = Plan(second, "10.77.5.2", "Halle 2"), .before = Found(second)},
        {.setting = Plan(third, third.ip), .before = Found(third)},
    };
    auto end = Run(targets, "ruvok", "lab1");
    EXPECT_EQ(end[0].state, BatchRowState::kVerified) << end[0].detail;
    EXPECT_EQ(end[0].detail, "done and verified");
    EXPECT_EQ(end[1].state, BatchRowState::kVerified) << end[1].detail;
    EXPECT_EQ(end[2].state, BatchRowState::kUnchanged) << end[2].detail;
    EXPECT_NE(Http("10.77.5.1", first.port, kNetAttr).find("var ip=\"10.77.5.1\";"),
              std::string::npos);
    EXPECT_EQ(EntriesOf("lab1"), 2u);

    // Again, with the cameras as a search sees them now: each is at its plan already.
    for (BatchTarget& target : targets) {
        // The second pass judges its rows against these current records, so each plan already
        // matches and every row must end kUnchanged.
        const auto now = SearchAgain(target.setting.id);
        ASSERT_TRUE(now) << target.setting.id;
        // The third plan has an empty name, so its camera should still carry the name the lab gave
        // it.
        EXPECT_EQ(FieldText(now->name),
                  target.setting.name.empty() ? third.name : target.setting.name);
        target.before = *now;
    }
    end = Run(targets, "ruvok", "lab2");
    for (const BatchRowStatus& row : end) EXPECT_EQ(row.state, BatchRowState::kUnchanged);
    EXPECT_EQ(EntriesOf("lab2"), 0u);
}

// The ghost row copies camera 0's record except for the id GHOST1, which no camera has, so its
// command reaches nobody. The row ends kNoReply, and the next row, the real camera 0, still ends
// verified.
TEST_F(LabBatchPass, ASilentCameraDoesNotHoldUpTheNext) {
    const LabCamera& camera = Camera(0);
    DeviceRecord ghost = Found(camera);
    CopyToField(ghost.id, "GHOST1");
    PlannedSetting ghostPlan = Plan(camera, "10.77.6.1");
    ghostPlan.id = "GHOST1";
    const auto end = Run({{.setting = ghostPlan, .before = ghost},
                          {.setting = Plan(camera, "10.77.6.2"), .before = Found(camera)}},
                         "ruvok", "lab3");
    EXPECT_EQ(end[0].state, BatchRowState::kNoReply);
    EXPECT_EQ(end[0].detail, "no reply, and the camera did not answer the search since");
    EXPECT_EQ(end[1].state, BatchRowState::kVerified) << end[1].detail;
}

// Camera 2 with a wrong password: the row ends kRefused, and a fresh search still shows the old
// address.
TEST_F(LabBatchPass, AWrongPasswordIsRefusedAndChangesNothing) {
    const LabCamera& camera = Camera(2);
    const DeviceRecord before = Found(camera);
    const auto end =
        Run({{.setting = Plan(camera, "10.77.7.1"), .before = before}}, "wrong", "lab4");
    EXPECT_EQ(end[0].state, BatchRowState::kRefused) << end[0].detail;
    const auto now = SearchAgain(camera.id);
    ASSERT_TRUE(now);
    EXPECT_EQ(FieldText(now->ip), FieldText(before.ip));
}

TEST_F(LabBatchPass, AnOnvifDeviceTakesItsPlanThroughItsDeviceService) {
    const auto device = HearOnvif("10.77.3.3");
    ASSERT_TRUE(device) << "the ONVIF device was not heard";
    PlannedSetting plan = {.id = device->endpoint,
                           .currentIp = device->host,
                           .ip = "10.77.5.6",
                           .mask = "255.255.0.0",
                           .gateway = "",
                           .port = "",
                           .name = "Halle 6"};
    // The target carries the heard device in .onvif instead of a search record in .before.
    auto end = Run({{.setting = plan, .onvif = *device}}, "ruvok", "lab5");
    EXPECT_EQ(end[0].state, BatchRowState::kRejected) << "its gateway cannot be removed";
    EXPECT_EQ(EntriesOf("lab5"), 0u);

    plan.gateway = "10.77.0.1";
    end = Run({{.setting = plan, .onvif = *device}}, "ruvok", "lab6");
    EXPECT_EQ(end[0].state, BatchRowState::kVerified) << end[0].detail;
    ASSERT_EQ(EntriesOf("lab6"), 1u);
    const ChangeEntry entry = ReadChangeLog(ChangeLogPath()).back();
    EXPECT_EQ(entry.source, "onvif");
    EXPECT_EQ(entry.confirmedBy, "verify");

    // The device is heard afresh at its new address, so the third run compares the plan with the
    // device as it now is.
    const auto moved = HearOnvif("10.77.5.6");
    ASSERT_TRUE(moved);
    end = Run({{.setting = plan, .onvif = *moved}}, "ruvok", "lab7");
    EXPECT_EQ(end[0].state, BatchRowState::kUnchanged) << end[0].detail;
}

}  // namespace
