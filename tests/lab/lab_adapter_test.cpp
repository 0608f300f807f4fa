// A PC with two adapters on two networks: a search bound to one adapter finds the cameras of
// that network only.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "lab_env.h"
#include "veskor_session.h"

using namespace labtest;
using namespace std::chrono_literals;

TEST(LabAdapters, ASearchLeavesThroughTheChosenAdapterOnly) {
    auto lab = CurrentLab();
    if (!lab) GTEST_SKIP() << "no lab (run through run_in_lab.sh)";
    ASSERT_EQ(lab->pcAdapters.size(), 2u);
    NetnsScope pc(lab->pcNetns);
    ASSERT_TRUE(pc.ok());
    for (const auto& [interface, address] : lab->pcAdapters) {
        std::vector<std::string> here;
        std::vector<std::string> elsewhere;
        const std::string subnet = address.substr(0, address.find('.', address.find('.') + 1));
        for (const auto& camera : lab->cameras)
            (camera.ip.rfind(subnet + ".", 0) == 0 ? here : elsewhere).push_back(camera.id);
        ASSERT_FALSE(here.empty()) << interface;
        ASSERT_FALSE(elsewhere.empty()) << interface;

        VeskorSession session(address, "255.255.0.0");
        ASSERT_TRUE(session.ok());
        EXPECT_TRUE(session.SearchUntilFound(here, 5s)) << interface;
        // Time for any stray answer to arrive: answers come up to half a second after a probe.
        std::this_thread::sleep_for(800ms);
        for (Channel channel : {Channel::Multicast, Channel::Broadcast})
            for (const auto& id : elsewhere)
                EXPECT_FALSE(session.Found(channel).contains(id)) << id << " via " << interface;
    }
}
