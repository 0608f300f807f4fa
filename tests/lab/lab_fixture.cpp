/*
 * Prepares each lab test by entering the lab's PC namespace, opening a session on the PC's first
 * adapter and searching until every camera has answered. If any of these steps fails, the test
 * stops there. The helpers then all go through that one session: looking up found records, sending
 * a command on both channels and waiting for its reply, searching afresh, and reading a camera
 * page. TearDown closes the session before the namespace is left.
 */
#include "lab_fixture.h"

using namespace std::chrono_literals;

namespace labtest {

void LabFixture::SetUp() {
    auto lab = CurrentLab();
    // GTEST_SKIP inside SetUp also skips the test body, so tests outside a lab pass as skipped.
    if (!lab) GTEST_SKIP() << "no lab (run through run_in_lab.sh)";
    lab_ = *lab;
    pc_ = std::make_unique<NetnsScope>(lab_.pcNetns);
    ASSERT_TRUE(pc_->ok()) << "cannot enter " << lab_.pcNetns;
    session_ = std::make_unique<VeskorSession>(lab_.pcAdapters.front().second, "255.255.0.0");
    ASSERT_TRUE(session_->ok());
    std::vector<std::string> ids;
    for (const auto& camera : lab_.cameras) ids.push_back(camera.id);
    ASSERT_TRUE(session_->SearchUntilFound(ids, 5s));
}

void LabFixture::TearDown() {
    session_.reset();  // closes the channels inside the namespace, then leave it
    pc_.reset();
}

DeviceRecord LabFixture::Found(const LabCamera& camera) {
    auto record = session_->Record(camera.id);
    EXPECT_TRUE(record) << camera.id << " did not answer";
    return record.value_or(DeviceRecord{});
}

std::optional<CommandReply> LabFixture::Command(const LabCamera& camera,
                                                const std::string& password, int32_t kind,
                                                const void* payload) {
    const DeviceRecord target = Found(camera);
    // Earlier replies are cleared first so WaitReply returns an answer to this command, not one
    // left over from a previous command.
    session_->ForgetReplies();
    const int32_t broadcast =
        session_->Send(Channel::Broadcast, target, camera.user, password, kind, payload);
    const int32_t multicast =
        session_->Send(Channel::Multicast, target, camera.user, password, kind, payload);
    // The command is sent on both channels and counts as sent if either accepted it; the reply may
    // then come on either.
    EXPECT_TRUE(broadcast == 0 || multicast == 0) << "neither channel took the command";
    return session_->WaitReply(3s);
}

std::optional<DeviceRecord> LabFixture::SearchAgain(const std::string& id) {
    session_->ForgetFound();
    // ForgetFound comes first so an answer to an earlier search cannot satisfy this one.
    if (!session_->SearchUntilFound({id}, 3s)) return std::nullopt;
    return session_->Record(id);
}

std::string LabFixture::Http(const std::string& ip, int port, const std::string& target,
                             const std::string& password) {
    return HttpGet(ip, port, target, "admin", password);
}

}  // namespace labtest
