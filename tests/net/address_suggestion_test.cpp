/*
 * Tests how CIcmpEcho picks a free address and builds a suggested record. FindFreeAddress tries
 * the same /24 host numbers in a fixed order, once each, and writes the first one nobody answers.
 * The suggestion runs in two steps: a timer started by StartSuggestion reads the adapter list once
 * to take the matching mask and gateway, and each later GetSuggestion call searches for a free
 * address, refreshing one record the service owns. FakeNetwork provides the adapter, echo and
 * other sources, counts reads and records which addresses were asked.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "base/text_field.h"
#include "tests/net/fake_sources.h"

namespace {

std::vector<std::string> Range(const std::string& prefix, int first, int last) {
    std::vector<std::string> texts;
    for (int n = first; n <= last; ++n) texts.push_back(prefix + std::to_string(n));
    return texts;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(FindFreeAddress, TriesCandidatesInOrderOnceEach) {
    const std::string p = "192.168.1.";
    struct Case {
        std::string base;
        std::vector<std::string> tried;
    };
    const Case cases[] = {
        {p + "100", Join(Range(p, 101, 254), Range(p, 2, 99))},
        {p + "254", Range(p, 2, 253)},
        {p + "255", Range(p, 2, 254)},
        {p + "0", Range(p, 2, 254)},
        {p + "1", Range(p, 2, 254)},
        {p + "2", Range(p, 3, 254)},
        {"0.0.0.0", Range("0.0.0.", 2, 254)},
    };
    for (const Case& c : cases) {
        FakeNetwork net;
        // Every candidate answers, so nothing is free and out must stay as it was.
        for (const auto& address : c.tried) net.echo.answering.insert(address);
        char out[16] = "unchanged";
        net.service.FindFreeAddress(c.base.c_str(), out);
        EXPECT_EQ(net.echo.Asked(), c.tried) << c.base;
        EXPECT_STREQ(out, "unchanged") << c.base;
        EXPECT_EQ(net.echo.lastTimeoutMs, 10u);
    }
}

TEST(FindFreeAddress, TakesTheFirstAddressWithoutAnswer) {
    FakeNetwork net;
    net.echo.answering = {"192.168.1.101", "192.168.1.102"};
    char out[16];
    // out is pre-filled with 'x' so the check on byte 15 proves the terminator is written.
    std::memset(out, 'x', sizeof out);
    net.service.FindFreeAddress("192.168.1.100", out);
    // .101 and .102 answer, so .103 is the first without an answer.
    EXPECT_STREQ(out, "192.168.1.103");
    EXPECT_EQ(out[15], '\0');
}

TEST(FindFreeAddress, IgnoresBasesItCannotExtend) {
    for (const char* base : {"", "nodots", "300.1.1.", "192.168.1.50.7"}) {
        FakeNetwork net;
        char out[16] = "unchanged";
        net.service.FindFreeAddress(base, out);
        EXPECT_STREQ(out, "unchanged") << base;
    }
    FakeNetwork net;
    // A null out or base returns without any echo.
    net.service.FindFreeAddress("192.168.1.100", nullptr);
    net.service.FindFreeAddress(nullptr, nullptr);
    EXPECT_TRUE(net.echo.Asked().empty());
}

AdapterInfo Eth0() {
    return {"eth0",
            {{"10.0.0.9", "255.0.0.0"}, {"192.168.1.100", "255.255.255.0"}},
            {"192.168.1.1", "10.0.0.1"}};
}

// Polls every 5 ms until the timer has run or been dropped.
void WaitForTimer(CIcmpEcho& service) {
    while (service.IsSuggestionPending()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Starts the suggestion and lets its timer run.
void RunTimer(CIcmpEcho& service, const char* address) {
    service.StartSuggestion(address);
    WaitForTimer(service);
}

// The record a call of the settings page gets, null when none.
DeviceRecord* PageCall(CIcmpEcho& service) {
    DeviceRecord* record = nullptr;
    service.GetSuggestion(&record);
    return record;
}

TEST(Suggestion, TimerTakesMaskAndGatewayLaterCallsAFreeAddress) {
    FakeNetwork net;
    net.adapters.adapters = {{"wlan0", {{"172.16.0.3", "255.255.0.0"}}, {}}, Eth0()};
    net.echo.answering = {"192.168.1.101"};
    net.service.StartSuggestion("192.168.1.100");
    EXPECT_TRUE(net.service.IsSuggestionPending());
    WaitForTimer(net.service);
    // The timer reads adapters exactly once and sends no echo; wlan0 is skipped because it holds
    // no matching address.
    EXPECT_EQ(net.adapters.Reads(), 1);
    EXPECT_TRUE(net.echo.Asked().empty());

    DeviceRecord* record = PageCall(net.service);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(FieldText(record->ip), "192.168.1.102");
    EXPECT_EQ(FieldText(record->mask), "255.255.255.0");
    EXPECT_EQ(FieldText(record->gateway), "192.168.1.1");
    EXPECT_EQ(record->dhcp, 0);

    record->dhcp = 1;  // the settings page may write into the record
    net.echo.answering.insert("192.168.1.102");
    // The same pointer comes back and is rewritten: dhcp resets to 0, and the ip moves to .103 now
    // that .102 answers.
    DeviceRecord* again = PageCall(net.service);
    EXPECT_EQ(again, record);
    EXPECT_EQ(FieldText(again->ip), "192.168.1.103");
    EXPECT_EQ(again->dhcp, 0);
}

TEST(Suggestion, UnreadableAdaptersKeepTheFirstStepForTheNextCall) {
    FakeNetwork net;
    net.adapters.adapters = {Eth0()};
    net.adapters.FailNextReads(2);
    RunTimer(net.service, "192.168.1.100");
    // Two reads show the timer retries a failed read once.
    EXPECT_EQ(net.adapters.Reads(), 2);

    net.adapters.FailNextReads(1);  // a failure is asked once more at once
    DeviceRecord* record = PageCall(net.service);
    ASSERT_NE(record, nullptr);
    // The call reads twice, a failure then a success, taking mask and gateway; its ip stays empty
    // and no echo is sent in this call.
    EXPECT_EQ(net.adapters.Reads(), 4);
    EXPECT_EQ(FieldText(record->mask), "255.255.255.0");
    EXPECT_EQ(FieldText(record->ip), "");
    EXPECT_TRUE(net.echo.Asked().empty());

    FakeNetwork failing;
    failing.adapters.FailNextReads(4);
    RunTimer(failing.service, "192.168.1.100");
    DeviceRecord sentinel{};
    DeviceRecord* untouched = &sentinel;
    failing.service.GetSuggestion(&untouched);
    // Four failures use up the timer's two reads and the call's two, so out is not touched.
    EXPECT_EQ(untouched, &sentinel) << "out stays untouched while the list cannot be read";
}

TEST(Suggestion, NoAdapterWithTheAddressStillEndsTheFirstStep) {
    FakeNetwork net;
    net.adapters.adapters = {Eth0()};
    RunTimer(net.service, "0.0.0.0");
    DeviceRecord* record = PageCall(net.service);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(FieldText(record->mask), "");
    EXPECT_EQ(FieldText(record->gateway), "");
    EXPECT_EQ(FieldText(record->ip), "0.0.0.2");
}

TEST(Suggestion, CallsWhileTheTimerIsDueShareTheRecordSafely) {
    FakeNetwork net;
    net.adapters.adapters = {Eth0()};
    net.service.StartSuggestion("192.168.1.100");
    for (int i = 0; i < 30 && net.service.IsSuggestionPending(); ++i) {
        // A null out while the timer is due must be tolerated, running alongside it.
        net.service.GetSuggestion(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    WaitForTimer(net.service);
    DeviceRecord* record = PageCall(net.service);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(FieldText(record->mask), "255.255.255.0");
    EXPECT_EQ(FieldText(record->ip), "192.168.1.101");
}

TEST(Suggestion, RestartingReplacesThePendingTimer) {
    FakeNetwork net;
    net.adapters.adapters = {Eth0()};
    net.service.StartSuggestion("10.0.0.1");
    RunTimer(net.service, "192.168.1.100");
    // Only the second timer runs: one read, with eth0's gateway.
    EXPECT_EQ(net.adapters.Reads(), 1);
    DeviceRecord* record = PageCall(net.service);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(FieldText(record->gateway), "192.168.1.1");
}

TEST(Suggestion, EndingTheServiceCancelsAPendingTimer) {
    // The sources are declared outside the block so they outlive the service.
    FakeAdapterSource adapters;
    FakeTrafficSource traffic;
    FakeHostSource host;
    FakeEchoSender echo;
    {
        CIcmpEcho service({adapters, traffic, host, echo});
        service.StartSuggestion("192.168.1.100");
    }
    // No read at all means the service's end cancelled its pending timer.
    EXPECT_EQ(adapters.Reads(), 0);
}

}  // namespace
