/*
 * Checks how CIcmpEcho picks the busiest interface from the traffic counters, and how it picks the
 * local IPv4 address. That address is the busiest adapter's address on a gateway's subnet, then
 * the host name's address, then the first adapter address, then 0.0.0.0. Also checks that
 * MFNetTraffic takes names from its first read and totals from a later one.
 */
#include <gtest/gtest.h>

#include "net/net_traffic.h"
#include "tests/net/fake_sources.h"

namespace {

using Traffic = std::vector<InterfaceTraffic>;

struct BusiestCase {
    const char* what;
    Traffic traffic;
    std::string expected;
};

// Entries keep the counters' order and the last one, loopback in the system list, is never a
// candidate; among the rest only a strictly larger nonzero total replaces the current pick.
TEST(BusiestInterface, ChoiceRules) {
    const BusiestCase cases[] = {
        {"strictly greater wins", {{"eth0", 5}, {"eth1", 9}, {"eth2", 7}, {"lo", 1}}, "eth1"},
        {"a tie keeps the earlier", {{"eth0", 9}, {"eth1", 9}, {"lo", 1}}, "eth0"},
        {"zero is never chosen", {{"eth0", 0}, {"eth1", 0}, {"lo", 1}}, ""},
        {"the last is never considered", {{"eth0", 3}, {"lo", 99}}, "eth0"},
        {"a single interface is not considered", {{"eth0", 99}}, ""},
        {"no interfaces", {}, ""},
    };
    for (const auto& c : cases) {
        FakeNetwork net;
        // A single queued list, which the fake returns on every read.
        net.traffic.reads = {c.traffic};
        EXPECT_EQ(net.service.GetBusiestInterface(), c.expected) << c.what;
    }
}

TEST(BusiestInterface, UnreadableCountersGiveNoInterface) {
    FakeNetwork net;
    // A failed counter read gives empty text rather than an error.
    net.traffic.reads = {std::nullopt};
    EXPECT_EQ(net.service.GetBusiestInterface(), "");
}

TEST(NetTraffic, ValuesAreReadLazilyAndAListThatGrowsIsCutToTheNamesReadFirst) {
    FakeTrafficSource source;
    source.reads = {Traffic{{"eth0", 0}, {"lo", 0}},
                    Traffic{{"new0", 7}, {"new1", 8}, {"eth0", 4}, {"new2", 6}, {"lo", 1}}};
    // The first list, eth0 and lo, fixes the names and the count; the last name is again left out
    // of the count, so there is one interface.
    MFNetTraffic traffic(source);
    EXPECT_EQ(traffic.CountInterfaces(), 1);
    EXPECT_EQ(traffic.InterfaceName(1), "lo");
    EXPECT_EQ(traffic.InterfaceName(2), "");
    // Indexes outside the names, negative or past the end, total zero instead of failing.
    EXPECT_EQ(traffic.InterfaceTotal(-1), 0u);
    EXPECT_EQ(traffic.InterfaceTotal(5), 0u);
    // Values land by position up to the instance named like eth0; nothing past the two names.
    EXPECT_EQ(traffic.InterfaceTotal(0), 7u);
    EXPECT_EQ(traffic.InterfaceTotal(1), 8u);
}

// Each address gets a /24 mask, so an address and a gateway match when their first three bytes
// agree.
AdapterInfo Adapter(const std::string& name, std::vector<std::string> addresses,
                    std::vector<std::string> gateways) {
    AdapterInfo adapter{name, {}, std::move(gateways)};
    for (auto& address : addresses) adapter.addresses.push_back({address, "255.255.255.0"});
    return adapter;
}

TEST(LocalAddress, BusiestAdapterAddressOnItsGatewaySubnet) {
    FakeNetwork net;
    // eth1 has the larger total, 20 against 10, so its addresses are the ones searched.
    net.traffic.reads = {Traffic{{"eth0", 10}, {"eth1", 20}, {"lo", 1}}};
    net.adapters.adapters = {
        Adapter("eth0", {"192.168.1.5"}, {"192.168.1.1"}),
        Adapter("eth1", {"10.9.9.9", "172.16.4.20", "172.16.4.21"}, {"172.16.4.1", "10.9.9.1"}),
    };
    net.host.name = "pc";
    net.host.address = "127.0.1.1";
    EXPECT_EQ(net.service.GetLocalAddress(), "172.16.4.20");
    EXPECT_EQ(GetLocalIPv4(net.service), "172.16.4.20");
}

TEST(LocalAddress, FallsBackToTheHostNameThenTheFirstAdapterThenToZeros) {
    struct Case {
        const char* what;
        std::vector<AdapterInfo> adapters;
        std::string hostName;
        std::string hostAddress;
        std::string expected;
    };
    const AdapterInfo eth0 = Adapter("eth0", {"192.168.1.5"}, {"192.168.1.1"});
    // 21 copies with eth0 first, so only the count sets this case apart from the 20-adapter check
    // below.
    std::vector<AdapterInfo> tooMany(21, Adapter("other", {"10.0.0.2"}, {"10.0.0.1"}));
    tooMany[0] = eth0;
    // eth0 is busiest in every case; each failed match falls back to the host name's 10.1.1.1. The
    // failures are no gateway, a gateway on another /24, a name that matches only in another
    // letter case, and too many adapters.
    const Case cases[] = {
        {"no gateway", {Adapter("eth0", {"192.168.1.5"}, {})}, "pc", "10.1.1.1", "10.1.1.1"},
        {"gateway elsewhere",
         {Adapter("eth0", {"192.168.2.5"}, {"192.168.1.1"})},
         "pc",
         "10.1.1.1",
         "10.1.1.1"},
        {"name differs in case",
         {Adapter("ETH0", {"192.168.1.5"}, {"192.168.1.1"})},
         "pc",
         "10.1.1.1",
         "10.1.1.1"},
        {"more than 20 adapters", tooMany, "pc", "10.1.1.1", "10.1.1.1"},
        {"no gateway, name resolves to nothing: the first adapter with an address",
         {Adapter("eth0", {}, {}), Adapter("eth1", {"10.77.0.10", "10.77.0.11"}, {})},
         "pc",
         "",
         "10.77.0.10"},
        {"name does not resolve", {}, "pc", "", "0.0.0.0"},
        {"no host name", {}, "", "10.1.1.1", "0.0.0.0"},
    };
    for (const auto& c : cases) {
        FakeNetwork net;
        net.traffic.reads = {Traffic{{"eth0", 10}, {"lo", 1}}};
        net.adapters.adapters = c.adapters;
        net.host.name = c.hostName;
        net.host.address = c.hostAddress;
        EXPECT_EQ(GetLocalIPv4(net.service), c.expected) << c.what;
    }
    FakeNetwork twenty;
    twenty.traffic.reads = {Traffic{{"eth0", 10}, {"lo", 1}}};
    twenty.adapters.adapters.assign(tooMany.begin(), tooMany.begin() + 20);
    // 20 adapters still allow the gateway match, so 20 is the largest count accepted.
    EXPECT_EQ(twenty.service.GetLocalAddress(), "192.168.1.5") << "20 adapters still fit";
}

TEST(LocalAddress, OnlyOneInterfaceInTheCountersUsesTheHostName) {
    FakeNetwork net;
    // With one counter entry that entry is the last, so no interface is busiest and the gateway
    // match never applies, although eth0 has one.
    net.traffic.reads = {Traffic{{"eth0", 10}}};
    net.adapters.adapters = {Adapter("eth0", {"192.168.1.5"}, {"192.168.1.1"})};
    net.host.name = "pc";
    net.host.address = "10.1.1.1";
    EXPECT_EQ(GetLocalIPv4(net.service), "10.1.1.1");
}

}  // namespace
