// The device management client against camsim's device service on 127.0.0.5: two sides built
// apart from the same standard read each other (the token in a clock an hour off, a wrong
// password, the name, a port that moves; the address moves in the lab, not on loopback).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "camera_control.h"
#include "onvif/device_client.h"
#include "tests/cgi/http_fixture.h"
#include "tests/onvif/onvif_sim_camera.h"
#include "web_server.h"

using namespace camsim;

namespace {

class CamsimDevice : public ::testing::Test {
protected:
    // Members are built in declaration order, not in initializer order: port_ is set before
    // cameras_ is made with it, and behaviour_ exists before web_ takes it.
    CamsimDevice()
        : port_(ClosedPort()),
          cameras_(MakeCameras(port_)),
          web_(cameras_, behaviour_),
          control_(cameras_, web_, nullptr, DhcpPool{}) {
        // The device service reports its clock an hour ahead, which is the 3600 the first test
        // reads back through ClockOffset.
        behaviour_.onvifClockOffsetSeconds = 3600;
        // control_ is built from web_, so web_ can only be pointed back at it here, after both
        // exist and before Start.
        web_.SetControl(&control_);
        std::string error;
        // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a
        // constructor; a failed Listen still fails the test and prints its error.
        EXPECT_TRUE(web_.Listen(0, "127.0.0.5", port_, error)) << error;
        web_.Start();
    }
    ~CamsimDevice() override { web_.Stop(); }

    static std::vector<SimCamera> MakeCameras(uint16_t port) {
        return {OnvifOnlySimCamera("Hall", port)};
    }

    // A port of 0 means the fixture's own port; the second test passes the port the device moved
    // to.
    OnvifDeviceClient Client(const std::string& password, uint16_t port = 0) {
        return OnvifDeviceClient("127.0.0.5", port ? port : port_, "/onvif/device_service", "admin",
                                 password);
    }

    uint16_t port_;
    Behaviour behaviour_;
    CameraSet cameras_;
    WebServer web_;
    CameraControl control_;
};

TEST_F(CamsimDevice, ReadsWhatTheDeviceServiceTells) {
    OnvifDeviceClient client = Client("ruvok");
    std::vector<OnvifInterface> interfaces;
    ASSERT_EQ(client.GetNetworkInterfaces(interfaces), CgiFailure::kNone) << client.LastReason();
    ASSERT_EQ(interfaces.size(), 1u);
    EXPECT_EQ(interfaces[0].token, "eth0");
    EXPECT_EQ(interfaces[0].hwAddress, "02:0C:00:00:00:01");
    EXPECT_EQ(interfaces[0].address, "127.0.0.5");
    EXPECT_FALSE(interfaces[0].dhcp);
    // By now the client has read the device's clock, so the offset is set.
    ASSERT_TRUE(client.ClockOffset());
    // The 2 s tolerance covers seconds that tick between the device's answer and the client's
    // reading of its own clock.
    EXPECT_NEAR(*client.ClockOffset(), 3600, 2);

    OnvifDeviceInformation information;
    ASSERT_EQ(client.GetDeviceInformation(information), CgiFailure::kNone);
    EXPECT_EQ(information.serialNumber, "SIMU-000001-CAMSM");
    std::vector<std::string> gateways;
    ASSERT_EQ(client.GetNetworkDefaultGateway(gateways), CgiFailure::kNone);
    EXPECT_EQ(gateways, std::vector<std::string>{"127.0.0.1"});
    std::vector<OnvifProtocol> protocols;
    ASSERT_EQ(client.GetNetworkProtocols(protocols), CgiFailure::kNone);
    ASSERT_FALSE(protocols.empty());
    EXPECT_EQ(protocols[0].name, "HTTP");
    EXPECT_EQ(protocols[0].ports, std::vector<std::uint16_t>{port_});
    std::string hostname;
    EXPECT_EQ(client.GetHostname(hostname), CgiFailure::kNone);
    EXPECT_FALSE(hostname.empty());

    // Same device, a password it does not accept: the result is a refusal, not a transport
    // failure.
    OnvifDeviceClient wrong = Client("wrong");
    EXPECT_EQ(wrong.GetNetworkInterfaces(interfaces), CgiFailure::kRefused);
}

TEST_F(CamsimDevice, TheNameAndThePortMove) {
    OnvifDeviceClient client = Client("ruvok");
    OnvifNetworkChange change;
    change.name = "Tür 1";
    change.httpPort = ClosedPort();
    // Starts true so that the false below shows the call wrote it.
    bool rebooted = true;
    ASSERT_EQ(client.ApplyNetworkChange(change, rebooted), CgiFailure::kNone)
        << client.LastReason();
    EXPECT_FALSE(rebooted);

    OnvifDeviceClient moved = Client("ruvok", change.httpPort);
    std::vector<OnvifScope> scopes;
    // camsim moves once its answer is out, as devices do: wait at most 2 s for it.
    CgiFailure failure = moved.GetScopes(scopes);
    // 40 tries 50 ms apart bound the wait at about 2 s; only kUnreachable is retried, and any
    // other result ends the loop.
    for (int i = 0; i < 40 && failure == CgiFailure::kUnreachable; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        failure = moved.GetScopes(scopes);
    }
    ASSERT_EQ(failure, CgiFailure::kNone) << moved.LastReason();
    std::vector<std::string> uris;
    for (const OnvifScope& scope : scopes) uris.push_back(scope.uri);
    // The name goes into its scope percent-encoded: the UTF-8 bytes of ü as %C3%BC and the space
    // as %20.
    EXPECT_NE(std::find(uris.begin(), uris.end(), "onvif://www.onvif.org/name/T%C3%BCr%201"),
              uris.end());
    // The location scope stays beside the new name.
    EXPECT_NE(std::find(uris.begin(), uris.end(), "onvif://www.onvif.org/location/lab"),
              uris.end());
    // The change reached the camera's own settings, not only what the device service reports.
    EXPECT_EQ(cameras_.Get(0).settings.name, "Tür 1");
    EXPECT_EQ(cameras_.Get(0).settings.port, change.httpPort);
}

}  // namespace
