/*
 * Checks ProposeTemporaryAddress, which picks a free address for the PC on the device's /24 and an
 * adapter to put it on. It then writes the add and remove commands: nmcli's modify form when
 * NetworkManager manages that adapter, ip otherwise. Also checks OnPcSubnet against each adapter
 * address's own mask.
 */
#include "net/temporary_address.h"

#include <gtest/gtest.h>

#include "net/address_text.h"

namespace {

// Dereferences the parse result unchecked, so only literal valid addresses are passed.
std::uint32_t A(const char* text) {
    return *ParseAddressText(text);
}

// Loopback, an adapter with a /16 and a gateway, a wireless adapter and one with no address;
// loopback never receives a proposal.
const AdapterInfo kLo{"lo", {{"127.0.0.1", "255.0.0.0"}}, {}};
const AdapterInfo kEth{"eth0", {{"10.77.0.2", "255.255.0.0"}}, {"10.77.0.1"}};
const AdapterInfo kWifi{"wlan0", {{"192.168.8.20", "255.255.255.0"}}, {}};
const AdapterInfo kBare{"enp3s0", {}, {}};  // cabled to the camera, no address yet

// Stands in for the NetworkManager query per adapter: only eth0 is managed, while other adapters
// run without it.
NetworkManagerState Managing(const std::string& adapter) {
    return adapter == "eth0" ? NetworkManagerState::kManages : NetworkManagerState::kRunsElsewhere;
}
NetworkManagerState Absent(const std::string&) {
    return NetworkManagerState::kAbsent;
}

TEST(ProposeTemporaryAddress, GivesAFreeAddressAndExactCommands) {
    struct Case {
        const char* name;
        const char* device;
        std::vector<AdapterInfo> adapters;
        std::string heardOn;
        std::vector<std::uint32_t> seen;
        NetworkManagerState (*manager)(const std::string&);
        std::string add;  // empty: no proposal
        std::string remove;
        bool guessed;
    };
    // Candidates run down from .250. In the fourth case .250 is the device and .249 and .248 have
    // been seen, so .247 is proposed. A named heard-on adapter wins. With several non-loopback
    // adapters and none named, the first one is used and marked as guessed, while a single one is
    // no guess.
    const Case cases[] = {
        {"one adapter, no NetworkManager",
         "192.168.1.64",
         {kLo, kEth},
         "",
         {},
         Absent,
         "sudo ip addr add 192.168.1.250/24 dev eth0",
         "sudo ip addr del 192.168.1.250/24 dev eth0",
         false},
        {"NetworkManager manages it: its temporary form",
         "192.168.1.64",
         {kLo, kEth},
         "",
         {},
         Managing,
         "sudo nmcli device modify eth0 +ipv4.addresses 192.168.1.250/24",
         "sudo nmcli device modify eth0 -ipv4.addresses 192.168.1.250/24",
         false},
        {"NetworkManager runs, not on that adapter: ip",
         "192.168.1.64",
         {kWifi},
         "",
         {},
         Managing,
         "sudo ip addr add 192.168.1.250/24 dev wlan0",
         "sudo ip addr del 192.168.1.250/24 dev wlan0",
         false},
        {"the device, seen addresses and the PC's own skipped",
         "192.168.1.250",
         {kEth},
         "",
         {A("192.168.1.249"), A("192.168.1.248")},
         Absent,
         "sudo ip addr add 192.168.1.247/24 dev eth0",
         "sudo ip addr del 192.168.1.247/24 dev eth0",
         false},
        {"heard on a known adapter: that one",
         "192.168.0.10",
         {kLo, kEth, kBare},
         "enp3s0",
         {},
         Absent,
         "sudo ip addr add 192.168.0.250/24 dev enp3s0",
         "sudo ip addr del 192.168.0.250/24 dev enp3s0",
         false},
        {"several adapters, none known: the first, said to be a guess",
         "192.168.0.10",
         {kLo, kEth, kBare},
         "",
         {},
         Absent,
         "sudo ip addr add 192.168.0.250/24 dev eth0",
         "sudo ip addr del 192.168.0.250/24 dev eth0",
         true},
        {"no adapter but loopback", "192.168.0.10", {kLo}, "", {}, Absent, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto proposal =
            ProposeTemporaryAddress(A(c.device), c.adapters, c.heardOn, c.seen, c.manager);
        // Empty add text in a case means no proposal is expected, so the optional must be empty
        // too.
        ASSERT_EQ(proposal.has_value(), !c.add.empty());
        if (!proposal) continue;
        EXPECT_EQ(proposal->add, c.add);
        EXPECT_EQ(proposal->remove, c.remove);
        EXPECT_EQ(proposal->adapterGuessed, c.guessed);
        // The device's /24 is used in every case, whatever the adapter's own mask.
        EXPECT_EQ(proposal->prefix, 24);
    }
}

TEST(ProposeTemporaryAddress, NeverNetworkOrBroadcastAndNothingWhenTheSubnetIsFull) {
    std::vector<std::uint32_t> seen;
    // Every host from .1 to .254 except .7 is marked seen, the device's .9 included.
    for (std::uint32_t host = 1; host <= 254; ++host)
        if (host != 7) seen.push_back(A("172.16.4.0") | host);
    // Only .7 is free below .255: never .0 or .255.
    auto proposal = ProposeTemporaryAddress(A("172.16.4.9"), {kEth}, "", seen, Absent);
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->address, "172.16.4.7");
    // With .7 taken too nothing is left, since .0 and .255 are never offered.
    seen.push_back(A("172.16.4.7"));
    EXPECT_FALSE(ProposeTemporaryAddress(A("172.16.4.9"), {kEth}, "", seen, Absent));
}

TEST(OnPcSubnet, UsesEachAddressMask) {
    const std::vector<AdapterInfo> adapters{kLo, kEth, kBare};
    EXPECT_TRUE(OnPcSubnet(A("10.77.3.4"), adapters));
    EXPECT_FALSE(OnPcSubnet(A("10.78.0.4"), adapters));
    EXPECT_FALSE(OnPcSubnet(A("192.168.1.64"), adapters));
}

}  // namespace
