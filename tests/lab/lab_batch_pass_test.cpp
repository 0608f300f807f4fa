// The pass over many cameras with the real search library, device service and search at the
// end, on the lab PC's channels: cameras moved and verified, a camera at its plan left alone,
// a second pass that sends nothing, a silent camera that does not hold up the next, and a
// refused account.
#include "configure/batch_pass.h"

#include <cstdlib>

#include "base/change_log.h"
#include "base/text_field.h"
#include "lab_fixture.h"

using namespace labtest;
using namespace std::chrono_literals;

namespace {

const char* kNetAttr = "/cgi-bin/hi3510/param.cgi?cmd=getnetattr";

class LabBatchPass : public LabFixture {
protected:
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

    std::vector<BatchRowStatus> Run(const std::vector<BatchTarget>& targets,
                                    const std::string& password, const std::string& batch) {
        BatchPassServices services = SystemBatchPassServices();
        services.commands.replyWaitMs = 3000;  // the lab's cameras reply at once
        std::vector<BatchRowStatus> end(targets.size());
        const std::atomic<bool> stop{false};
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

    static std::size_t EntriesOf(const std::string& batch) {
        std::size_t count = 0;
        for (const ChangeEntry& entry : ReadChangeLog(ChangeLogPath()))
            count += entry.batch == batch ? 1 : 0;
        return count;
    }
};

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
        const auto now = SearchAgain(target.setting.id);
        ASSERT_TRUE(now) << target.setting.id;
        EXPECT_EQ(FieldText(now->name),
                  target.setting.name.empty() ? third.name : target.setting.name);
        target.before = *now;
    }
    end = Run(targets, "ruvok", "lab2");
    for (const BatchRowStatus& row : end) EXPECT_EQ(row.state, BatchRowState::kUnchanged);
    EXPECT_EQ(EntriesOf("lab2"), 0u);
}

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

}  // namespace
