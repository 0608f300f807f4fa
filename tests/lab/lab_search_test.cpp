// Every camera of the lab is found on both channels: also one in a foreign subnet, and also
// when the PC has no default route (the lab decides which; this test runs in both labs).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "lab_env.h"
#include "veskor_session.h"

using namespace labtest;
using namespace std::chrono_literals;

namespace {

// Both channels of the library, opened in the lab's PC namespace.
class LabSearch : public ::testing::Test {
protected:
    void SetUp() override {
        lab_ = CurrentLab();
        if (!lab_) GTEST_SKIP() << "no lab (run through run_in_lab.sh)";
        pc_.emplace(lab_->pcNetns);
        ASSERT_TRUE(pc_->ok());
        session_.emplace(lab_->pcAdapters.front().second, "255.255.0.0");
        ASSERT_TRUE(session_->ok());
    }

    std::optional<LabInfo> lab_;
    std::optional<NetnsScope> pc_;
    std::optional<VeskorSession> session_;
};

}  // namespace

TEST_F(LabSearch, FindsEveryCameraOnBothChannels) {
    std::vector<std::string> ids;
    for (const auto& camera : lab_->cameras) ids.push_back(camera.id);
    EXPECT_TRUE(session_->SearchUntilFound(ids, 5s));

    for (Channel channel : {Channel::Multicast, Channel::Broadcast}) {
        const auto found = session_->Found(channel);
        EXPECT_EQ(found.size(), lab_->cameras.size());
        for (const auto& camera : lab_->cameras) {
            auto record = found.find(camera.id);
            ASSERT_NE(record, found.end()) << camera.id;
            EXPECT_STREQ(record->second.ip, camera.ip.c_str());
            EXPECT_STREQ(record->second.mask, camera.mask.c_str());
            EXPECT_STREQ(record->second.name, camera.name.c_str());
            EXPECT_STREQ(record->second.port, std::to_string(camera.port).c_str());
        }
    }
}

// A search's first probe with a pace: the paced probe and the plain one after it, from the same
// socket. The cameras answer the paced one at once (a small site) and take the plain one as
// covered, so each answers once, not twice.
TEST_F(LabSearch, APacedFirstProbeIsAnsweredOnceByEveryCamera) {
    // Answers still pending for another test's spread probes have come by then.
    std::this_thread::sleep_for(1100ms);
    session_->ForgetFound();
    VeskorSetAnswerPace(40);
    VeskorSearchWithin(session_->Handle(Channel::Multicast), 0);
    // Answers to a plain probe come at once; a second answer would follow the first at once.
    std::this_thread::sleep_for(500ms);
    VeskorSetAnswerPace(0);

    const auto counts = session_->AnswerCounts(Channel::Multicast);
    EXPECT_EQ(counts.size(), lab_->cameras.size());
    for (const auto& [id, count] : counts) EXPECT_EQ(count, 1) << id;
}
