/*
 * Table-driven checks of the address rules. IsAddressUsable is expected to reject network,
 * broadcast, multicast and malformed addresses without sending an echo, and to probe valid ones
 * with a 10 ms echo, reporting an answer as occupied. IsMaskValid is expected to accept only masks
 * that have a run of leading ones, are not zero and are not all ones.
 */
#include "net/address_checks.h"

#include <gtest/gtest.h>

#include "tests/net/fake_sources.h"

namespace {

TEST(IsAddressUsable, Cases) {
    struct Case {
        const char* ip;
        const char* mask;
        int usable;
        int occupied;
        bool echoed;
    };
    const Case cases[] = {
        {"192.168.1.20", "255.255.255.0", 1, 0, true},
        {"192.168.1.0", "255.255.255.0", 0, 0, false},
        {"192.168.1.255", "255.255.255.0", 0, 0, false},
        {"192.168.1.255", "255.255.0.0", 1, 0, true},
        {"192.168.1.127", "255.255.255.128", 0, 0, false},
        {"10.0.0.7", "not a mask", 0, 0, false},
        {"10.0.0.7", "255.255.255.255", 0, 0, false},
        {"10.0.0.7", nullptr, 0, 0, false},
        {"230.1.1.1", "255.0.0.0", 0, 0, false},
        {"224.0.0.1", "255.0.0.0", 0, 0, false},
        {"223.255.255.254", "255.0.0.0", 1, 0, true},
        {"255.255.255.255", "0.0.0.0", 0, 0, false},
        {"192.168.1", "255.255.255.0", 0, 0, false},
        {"192.168.1.300", "255.255.255.0", 0, 0, false},
        {"", "255.255.255.0", 0, 0, false},
        {nullptr, "255.255.255.0", 0, 0, false},
        {"192.168.1.50", "255.255.255.0", 0, 1, true},  // answers the echo
    };
    for (const Case& c : cases) {
        FakeNetwork net;
        net.echo.answering = {"192.168.1.50"};
        // Starts at 7 so that each case, rejected ones too, must write 0 or 1 into occupied.
        int occupied = 7;
        const std::string what =
            std::string(c.ip ? c.ip : "null") + " / " + (c.mask ? c.mask : "null");
        EXPECT_EQ(IsAddressUsable(net.service, c.ip, c.mask, &occupied), c.usable) << what;
        EXPECT_EQ(occupied, c.occupied) << what;
        // Only addresses that pass every static check reach the echo.
        EXPECT_EQ(!net.echo.Asked().empty(), c.echoed) << what;
        if (c.echoed) {
            EXPECT_EQ(net.echo.lastTimeoutMs, 10u) << what;
        }
    }
}

TEST(IsAddressUsable, WithoutEchoEveryAddressIsTakenAndTheReasonIsKept) {
    FakeNetwork net;
    net.echo.failure = EchoError::kNoSocket;
    int occupied = 0;
    // When the echo cannot be sent, the address counts as taken, and the reason is kept for
    // LastEchoError.
    EXPECT_EQ(IsAddressUsable(net.service, "192.168.1.20", "255.255.255.0", &occupied), 0);
    EXPECT_EQ(occupied, 1);
    EXPECT_EQ(net.service.LastEchoError(), EchoError::kNoSocket);

    net.echo.failure = EchoError::kNone;
    // A successful echo clears the earlier error.
    EXPECT_EQ(IsAddressUsable(net.service, "192.168.1.20", "255.255.255.0", &occupied), 1);
    EXPECT_EQ(net.service.LastEchoError(), EchoError::kNone);
}

TEST(IsMaskValid, Cases) {
    const std::pair<const char*, int> cases[] = {
        {"255.255.255.0", 1},
        {"255.255.255.254", 1},
        {"128.0.0.0", 1},
        {"255.255.0.0", 1},
        {"255.255.0.255", 0},
        {"0.0.0.0", 0},
        {"255.255.255.255", 0},
        {"0.255.255.255", 0},
        {"255.255.255.1", 0},
        {"255.255.255", 0},
        {"junk", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const auto& [mask, valid] : cases) {
        EXPECT_EQ(IsMaskValid(mask), valid) << (mask ? mask : "null");
    }
}

}  // namespace
