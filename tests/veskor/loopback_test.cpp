// The real library, over 127.0.0.1 only.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "tests/veskor/loopback_device.h"
#include "tests/veskor/sample_datagrams.h"
#include "veskor.h"

namespace veskor {
namespace {

using namespace std::chrono_literals;
using testing::kPassword;
using testing::kUser;

// What one handler received, for waiting on it from the test thread.
struct Inbox {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> codes;
    std::vector<DeviceRecord> records;
    std::vector<std::string> texts;
    std::thread::id thread;

    // Matches the library's callback shape, and the context is the Inbox. A null record is stored
    // as a zeroed one, so codes, texts and records keep the same indices.
    static int32_t Take(int32_t code, const char* text, const void* record, void* context) {
        auto* inbox = static_cast<Inbox*>(context);
        std::lock_guard lock(inbox->mutex);
        inbox->codes.push_back(code);
        inbox->texts.push_back(text);
        inbox->records.push_back(record ? *static_cast<const DeviceRecord*>(record)
                                        : DeviceRecord{});
        // Records the calling thread so a test can check that callbacks arrive on a thread other
        // than its own.
        inbox->thread = std::this_thread::get_id();
        inbox->changed.notify_all();
        return 0;
    }

    bool WaitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        // Waits up to five seconds for the total count to reach count, not for count more entries,
        // and returns false on timeout.
        return changed.wait_for(lock, 5s, [&] { return codes.size() >= count; });
    }
};

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The third argument is the try count, and success means 0 and a non-null handle.
        ASSERT_EQ(VeskorCreate("127.0.0.1", m_device.Port(), 3, &m_channel), 0);
        ASSERT_NE(m_channel, nullptr);
    }
    void TearDown() override { VeskorDestroy(m_channel); }

    // Constructed before the channel, so the device already listens when SetUp runs and outlives
    // TearDown.
    testing::LoopbackDevice m_device{testing::SampleRecord(), {kUser, kPassword}};
    // Outlives the channel: the device answers both probes of a search, the second maybe late.
    Inbox m_found;
    VeskorHandle m_channel = nullptr;
};

TEST_F(LoopbackTest, FindsTheDeviceOnTheLibrarysOwnThread) {
    ASSERT_EQ(VeskorSetSearchHandler(m_channel, &Inbox::Take, &m_found), 0);
    VeskorSearch(m_channel);
    ASSERT_TRUE(m_found.WaitFor(1));
    std::lock_guard lock(m_found.mutex);
    const DeviceRecord expected = testing::SampleRecord();
    // The search result must equal the device's record byte for byte.
    EXPECT_EQ(std::memcmp(&m_found.records[0], &expected, sizeof expected), 0);
    EXPECT_NE(m_found.thread, std::this_thread::get_id());
}

TEST_F(LoopbackTest, CommandsAreProvenAndAnswered) {
    Inbox replies;
    ASSERT_EQ(VeskorSetReplyHandler(m_channel, &Inbox::Take, &replies), 0);
    const DeviceRecord device = testing::SampleRecord();
    const char port[18] = "8080";

    // A wrong password must give code 401 and leave the device port at 80.
    const DeviceTarget wrong{&device, kUser, "not-it"};
    ASSERT_EQ(VeskorSendCommand(m_channel, &wrong, SetPort, port), 0);
    ASSERT_TRUE(replies.WaitFor(1));
    EXPECT_EQ(replies.codes[0], 401);
    EXPECT_STREQ(m_device.Current().port, "80");

    const DeviceTarget right{&device, kUser, kPassword};
    ASSERT_EQ(VeskorSendCommand(m_channel, &right, SetPort, port), 0);
    ASSERT_TRUE(replies.WaitFor(2));
    EXPECT_EQ(replies.codes[1], 200);
    EXPECT_EQ(replies.texts[1], "200 OK");
    // The delivered record holds the taken address at VESKOR_REPLY_ADDRESS_OFFSET, and the
    // loopback device fills it from its own ip.
    EXPECT_STREQ(reinterpret_cast<const char*>(&replies.records[1]) + VESKOR_REPLY_ADDRESS_OFFSET,
                 device.ip);
    EXPECT_STREQ(m_device.Current().port, "8080");
}

TEST(LoopbackFirstTryTest, EveryFirstTryOfAnAtOnceDeviceSucceeds) {
    testing::LoopbackDevice device(testing::SampleRecord(), {kUser, kPassword});
    VeskorHandle channel = nullptr;
    // One try only: a challenge lost to the first try would leave the command unanswered.
    ASSERT_EQ(VeskorCreate("127.0.0.1", device.Port(), 1, &channel), 0);
    Inbox replies;
    ASSERT_EQ(VeskorSetReplyHandler(channel, &Inbox::Take, &replies), 0);
    const DeviceRecord record = testing::SampleRecord();
    const DeviceTarget target{&record, kUser, kPassword};
    const char port[18] = "8080";
    // Waiting for i replies before the next send keeps one command in flight, and each of the
    // twenty must get 200.
    for (std::size_t i = 1; i <= 20; ++i) {
        ASSERT_EQ(VeskorSendCommand(channel, &target, SetPort, port), 0);
        ASSERT_TRUE(replies.WaitFor(i)) << "command " << i;
        EXPECT_EQ(replies.codes.back(), 200);
    }
    VeskorDestroy(channel);
}

// Counts callbacks and those that come after VeskorDestroy returned.
struct Witness {
    std::atomic<int> calls{0};
    std::atomic<int> late{0};
    std::atomic<bool> destroyed{false};
    VeskorHandle channel = nullptr;
    bool destroyInside = false;

    static int32_t Count(int32_t, const char*, const void*, void* context) {
        auto* witness = static_cast<Witness*>(context);
        // A call counts as late only after destroyed is set, which the test does just after
        // VeskorDestroy returns.
        if (witness->destroyed) ++witness->late;
        ++witness->calls;
        // With destroyInside, the first callback destroys the channel from the library's own
        // thread.
        if (witness->destroyInside && witness->calls == 1) VeskorDestroy(witness->channel);
        // Yielding widens the window in which a destroy on the test thread overlaps a running
        // callback.
        std::this_thread::yield();
        return 0;
    }

    void WaitForCalls(int count) {
        // Polls every 10 ms for at most 500 rounds, about five seconds, and returns even if the
        // count is not reached.
        for (int i = 0; i < 500 && calls < count; ++i) std::this_thread::sleep_for(10ms);
    }
};

TEST(LoopbackDestroyTest, NoCallbackAfterDestroyReturns) {
    // Ten rounds, each against a flooding device, so each destroy lands while callbacks keep
    // arriving.
    for (int round = 0; round < 10; ++round) {
        testing::LoopbackDevice device(testing::SampleRecord(), {kUser, kPassword});
        device.Flood();
        Witness witness;
        ASSERT_EQ(VeskorCreate("127.0.0.1", device.Port(), 3, &witness.channel), 0);
        ASSERT_EQ(VeskorSetSearchHandler(witness.channel, &Witness::Count, &witness), 0);
        VeskorSearch(witness.channel);
        witness.WaitForCalls(20);
        ASSERT_GE(witness.calls, 20) << round;
        VeskorDestroy(witness.channel);
        witness.destroyed = true;
        // A callback still queued or running would show up as late within these 20 ms.
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(witness.late, 0) << round;
    }
}

TEST(LoopbackDestroyTest, DestroyInsideACallbackEndsTheChannel) {
    testing::LoopbackDevice device(testing::SampleRecord(), {kUser, kPassword});
    device.Flood();
    Witness witness;
    witness.destroyInside = true;
    ASSERT_EQ(VeskorCreate("127.0.0.1", device.Port(), 3, &witness.channel), 0);
    ASSERT_EQ(VeskorSetSearchHandler(witness.channel, &Witness::Count, &witness), 0);
    VeskorSearch(witness.channel);
    witness.WaitForCalls(1);
    std::this_thread::sleep_for(100ms);
    // Only the callback that destroyed the channel ran, even though the device kept flooding for
    // 100 ms.
    EXPECT_EQ(witness.calls, 1);
    // The handle is gone: refused, not followed.
    EXPECT_EQ(VeskorSetSearchHandler(witness.channel, &Witness::Count, &witness), -1);
    VeskorSearch(witness.channel);
    VeskorDestroy(witness.channel);
}

TEST(VeskorApiTest, CreateRefusesAddressesItDoesNotServe) {
    struct Case {
        const char* address;
        int port;
    };
    // Unicast outside loopback, a directed broadcast, text that is no address, bad ports.
    const Case cases[] = {{"10.0.0.1", 12222}, {"192.168.1.255", 12222}, {"camera", 12222},
                          {nullptr, 12222},    {"127.0.0.1", 0},         {"127.0.0.1", 70000}};
    for (const auto& c : cases) {
        // The handle starts non-null so the test sees VeskorCreate clear it on refusal.
        VeskorHandle handle = reinterpret_cast<VeskorHandle>(0x1);
        EXPECT_EQ(VeskorCreate(c.address, c.port, 5, &handle), -1)
            << (c.address ? c.address : "null") << ":" << c.port;
        EXPECT_EQ(handle, nullptr);
    }
    // A null output pointer is refused as well.
    EXPECT_EQ(VeskorCreate("127.0.0.1", 12222, 5, nullptr), -1);
}

TEST(VeskorApiTest, UnknownHandlesAreRefused) {
    // The address of a local int is no handle the library made, so each call that returns a status
    // must give -1. VeskorSearch and VeskorDestroy return nothing and are only called.
    int notAChannel = 0;
    const DeviceRecord device = testing::SampleRecord();
    const DeviceTarget target{&device, kUser, kPassword};
    EXPECT_EQ(VeskorSetReplyHandler(&notAChannel, &Inbox::Take, nullptr), -1);
    EXPECT_EQ(VeskorSetSearchHandler(nullptr, &Inbox::Take, nullptr), -1);
    EXPECT_EQ(VeskorSendCommand(&notAChannel, &target, SetPort, "80"), -1);
    VeskorSearch(&notAChannel);
    VeskorDestroy(&notAChannel);
}

}  // namespace
}  // namespace veskor
