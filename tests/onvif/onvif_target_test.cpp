/*
 * Tests UnreachableText. An address inside an adapter's subnet, or one that does not parse, gives
 * empty text. An address outside every subnet gives an explanation with ip addr commands, or no
 * command at all when there is no adapter.
 */
#include "onvif/onvif_target.h"

#include <gtest/gtest.h>

namespace {

// Network-manager probe that reports none for every adapter, so the expected commands are plain ip
// addr ones.
NetworkManagerState Absent(const std::string&) {
    return NetworkManagerState::kAbsent;
}

TEST(UnreachableText, NamesTheSubnetsAndTheExactCommands) {
    const std::vector<AdapterInfo> adapters{{"eth0", {{"10.77.0.2", "255.255.0.0"}}, {}}};
    EXPECT_EQ(UnreachableText("10.77.3.4", adapters, "", {}, Absent), "");
    EXPECT_EQ(UnreachableText("not-an-address", adapters, "", {}, Absent), "");
    EXPECT_EQ(UnreachableText("192.168.5.5", adapters, "", {}, Absent),
              "192.168.5.5 is on none of the PC's subnets (eth0 10.77.0.2/255.255.0.0; no default "
              "route leads elsewhere): give the PC the free address 192.168.5.250/24 in the "
              "device's subnet for a while (a /24 around the device is assumed: discovery gives "
              "no mask), with 'sudo ip addr add 192.168.5.250/24 dev eth0', and remove it "
              "afterwards with 'sudo ip addr del 192.168.5.250/24 dev eth0'");
    // No adapter to hold an address: still says why, without a command to copy.
    EXPECT_EQ(UnreachableText("192.168.5.5", {}, "", {}, Absent),
              "192.168.5.5 is on none of the PC's subnets (no address; no default route leads "
              "elsewhere): give the PC a free address in the device's subnet for a while, then "
              "try again");
}

}  // namespace
