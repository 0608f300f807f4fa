// The three commands change the camera and are answered "200"; a wrong password is answered
// "401" and changes nothing.
#include <cstdlib>
#include <cstring>

#include "lab_fixture.h"

using namespace labtest;

namespace {

// The camera page whose answer shows the network settings, e.g. var ip="..."; and var
// dhcpflag="on";.
const char* kNetAttr = "/cgi-bin/hi3510/param.cgi?cmd=getnetattr";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

using LabCommand = LabFixture;

}  // namespace

// The reply carries "200" and the address taken. After that the camera answers only at the new
// address, and a fresh search reports it there.
TEST_F(LabCommand, SetNetworkMovesTheCameraToItsNewAddress) {
    const LabCamera& camera = Camera(0);
    const DeviceRecord moved =
        WithNetwork(Found(camera), "10.77.5.5", "255.255.0.0", "10.77.0.1", false);
    // The payload points at moved.ip inside the record that WithNetwork built.
    auto reply = Command(camera, camera.password, SetNetwork, moved.ip);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(Contains(reply->text, "200")) << reply->text;
    EXPECT_STREQ(reply->record.takenIp, "10.77.5.5");

    EXPECT_TRUE(Contains(Http("10.77.5.5", camera.port, kNetAttr), "var ip=\"10.77.5.5\";"));
    EXPECT_EQ(Http(camera.ip, camera.port, kNetAttr), "");  // nothing left at the old address
    auto record = SearchAgain(camera.id);
    ASSERT_TRUE(record);
    EXPECT_STREQ(record->ip, "10.77.5.5");
}

TEST_F(LabCommand, ACameraInAForeignSubnetIsBroughtIntoThePcsSubnet) {
    const LabCamera& foreign = lab_.cameras.back();
    ASSERT_EQ(foreign.mask, "255.255.255.0");
    EXPECT_EQ(Http(foreign.ip, foreign.port, kNetAttr), "");  // unreachable from the PC
    const DeviceRecord moved =
        WithNetwork(Found(foreign), "10.77.6.6", "255.255.0.0", "10.77.0.1", false);
    auto reply = Command(foreign, foreign.password, SetNetwork, moved.ip);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(Contains(reply->text, "200")) << reply->text;
    EXPECT_TRUE(Contains(Http("10.77.6.6", foreign.port, kNetAttr), "var ip=\"10.77.6.6\";"));
}

// An empty ip, mask and gateway with dhcp set: takenIp is the leased address, expected under
// 10.77.200., and the camera page then shows dhcpflag on.
TEST_F(LabCommand, DhcpGivesTheCameraAnAddressFromThePool) {
    const LabCamera& camera = Camera(1);
    const DeviceRecord change = WithNetwork(Found(camera), "", "", "", true);
    auto reply = Command(camera, camera.password, SetNetwork, change.ip);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(Contains(reply->text, "200")) << reply->text;
    const std::string taken = reply->record.takenIp;
    EXPECT_EQ(taken.rfind("10.77.200.", 0), 0u) << taken;
    EXPECT_EQ(reply->record.dhcp, 1);
    EXPECT_TRUE(Contains(Http(taken, camera.port, kNetAttr), "var dhcpflag=\"on\";"));
}

TEST_F(LabCommand, SetPortMovesTheWebServer) {
    const LabCamera& camera = Camera(2);
    DeviceRecord change = Found(camera);
    // Zeroing the whole field first leaves no bytes of the old port after the terminator of
    // "8080".
    std::memset(change.port, 0, sizeof change.port);
    std::strcpy(change.port, "8080");
    auto reply = Command(camera, camera.password, SetPort, change.port);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(Contains(reply->text, "200")) << reply->text;
    // The new port serves the page and the old port gives no connection.
    EXPECT_TRUE(Contains(Http(camera.ip, 8080, kNetAttr), "200 OK"));
    EXPECT_EQ(Http(camera.ip, camera.port, kNetAttr), "");
    auto record = SearchAgain(camera.id);
    ASSERT_TRUE(record);
    EXPECT_STREQ(record->port, "8080");
}

TEST_F(LabCommand, SetDeviceNameRenamesTheCamera) {
    const LabCamera& camera = Camera(0);
    // A name with non-ASCII characters checks that the name comes back from the search byte for
    // byte.
    const std::string name = "大门 East";
    auto reply = Command(camera, camera.password, SetDeviceName, name.c_str());
    ASSERT_TRUE(reply);
    EXPECT_TRUE(Contains(reply->text, "200")) << reply->text;
    auto record = SearchAgain(camera.id);
    ASSERT_TRUE(record);
    EXPECT_STREQ(record->name, name.c_str());
}

TEST_F(LabCommand, AValueTheCameraCannotTakeIsNotDone) {
    const LabCamera& camera = Camera(1);
    const DeviceRecord before = Found(camera);  // as earlier tests left it
    const DeviceRecord change =
        WithNetwork(before, "10.77.255.255", "255.255.0.0", "10.77.0.1", false);
    auto reply = Command(camera, camera.password, SetNetwork, change.ip);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(Contains(reply->text, "200")) << reply->text;
    EXPECT_TRUE(Contains(Http(before.ip, std::atoi(before.port), kNetAttr), "200 OK"));
}

// Each of the three commands is sent with the password plus "x" and must be answered 401, never
// 200. Afterwards a fresh search shows the same ip, port and name, and the old address still
// serves.
TEST_F(LabCommand, AWrongPasswordIsRefusedAndChangesNothing) {
    const LabCamera& camera = Camera(1);
    const DeviceRecord before = Found(camera);
    const DeviceRecord moved = WithNetwork(before, "10.77.7.7", "255.255.0.0", "10.77.0.1", false);
    DeviceRecord port = before;
    std::strcpy(port.port, "8081");
    // Pairs each command kind with its payload pointer so all three go through one loop; the
    // payloads point into moved, port and a string literal, all of which outlive the loop.
    const struct {
        int32_t kind;
        const void* payload;
    } commands[] = {{SetNetwork, moved.ip}, {SetPort, port.port}, {SetDeviceName, "Hijacked"}};
    for (const auto& command : commands) {
        auto reply = Command(camera, camera.password + "x", command.kind, command.payload);
        ASSERT_TRUE(reply) << "kind " << command.kind;
        EXPECT_TRUE(Contains(reply->text, "401")) << reply->text;
        EXPECT_FALSE(Contains(reply->text, "200")) << reply->text;
    }
    auto record = SearchAgain(camera.id);
    ASSERT_TRUE(record);
    EXPECT_STREQ(record->ip, before.ip);
    EXPECT_STREQ(record->port, before.port);
    EXPECT_STREQ(record->name, before.name);
    EXPECT_TRUE(Contains(Http(before.ip, std::atoi(before.port), kNetAttr), "200 OK"));
}
