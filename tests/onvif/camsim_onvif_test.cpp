// camsim's ONVIF cameras: the per-camera option, and what they send read back by the wizard's
// WS-Discovery reader.
#include <gtest/gtest.h>

#include <string>

#include "onvif/onvif_reader.h"
#include "onvif_messages.h"
#include "sim_options.h"

namespace {

std::optional<DiscoveryMessage> Read(const std::string& text) {
    return ReadDiscoveryMessage(std::span(text.data(), text.size()));
}

// Three cameras are parsed in order: the one with no onvif key gets None, while "also" and "only"
// map to their roles. An unknown value such as "yes" makes ParseOptions return a non-empty error.
TEST(CamsimOnvif, TakesTheRolePerCamera) {
    const auto parsed =
        camsim::ParseOptions({"--loopback-only", "--camera", "ip=127.0.0.5", "--camera",
                              "ip=127.0.0.6,onvif=also", "--camera", "ip=127.0.0.7,onvif=only"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.cameras[0].onvif, camsim::OnvifRole::None);
    EXPECT_EQ(parsed.options.cameras[1].onvif, camsim::OnvifRole::Also);
    EXPECT_EQ(parsed.options.cameras[2].onvif, camsim::OnvifRole::Only);
    EXPECT_NE(camsim::ParseOptions({"--loopback-only", "--camera", "ip=127.0.0.5,onvif=yes"}).error,
              "");
}

// Answers leave from 3702 unless the ephemeral ports of some devices are asked for.
TEST(CamsimOnvif, AnswersFrom3702UnlessToldOtherwise) {
    // Every call prepends the same loopback option and one ONVIF-only camera, so only the
    // answer-port arguments differ between cases. args is taken by value, so the insert changes
    // only the copy.
    const auto port = [](std::vector<std::string> args) {
        args.insert(args.begin(), {"--loopback-only", "--camera", "ip=127.0.0.5,onvif=only"});
        return camsim::ParseOptions(args);
    };
    EXPECT_FALSE(port({}).options.behaviour.onvifEphemeralPort);
    EXPECT_FALSE(port({"--onvif-answer-port", "3702"}).options.behaviour.onvifEphemeralPort);
    EXPECT_TRUE(port({"--onvif-answer-port=ephemeral"}).options.behaviour.onvifEphemeralPort);
    // Only 3702 and the lowercase word "ephemeral" are accepted. Zero, another port, an empty
    // value and a differently cased word each give an error that names the option, and streaming
    // bad labels which value failed.
    for (const char* bad : {"0", "3703", "", "Ephemeral"})
        EXPECT_NE(port({"--onvif-answer-port", bad}).error.find("--onvif-answer-port"),
                  std::string::npos)
            << bad;
}

TEST(CamsimOnvif, ItsMessagesReadBackAsSent) {
    camsim::CameraSettings camera;
    camera.id = "OV1";
    camera.name = "Café, Tor 大门";
    camera.ip = "10.77.2.1";
    camera.port = 8080;
    // other copies every setting and changes only the id, so the endpoint inequality at the end
    // can come only from the id.
    camsim::CameraSettings other = camera;
    other.id = "OV2";

    // "urn:uuid:probe-1" plays the MessageID of a received Probe, which the match must echo in
    // RelatesTo.
    const auto matches = Read(camsim::OnvifProbeMatches(camera, "urn:uuid:probe-1"));
    ASSERT_TRUE(matches);
    EXPECT_EQ(matches->kind, DiscoveryKind::kProbeMatches);
    EXPECT_EQ(matches->relatesTo, "urn:uuid:probe-1");
    ASSERT_EQ(matches->devices.size(), 1u);
    const OnvifDevice& device = matches->devices[0];
    EXPECT_EQ(device.xaddrs,
              (std::vector<std::string>{"http://10.77.2.1:8080/onvif/device_service"}));
    EXPECT_EQ(device.host, "10.77.2.1");
    EXPECT_EQ(device.port, 8080);
    // A name with a comma, an accented letter and CJK characters must survive the write and the
    // read unchanged.
    EXPECT_EQ(device.name, "Café, Tor 大门");
    // hardware and location are never set on camera, so these are values the builder writes for it
    // on its own.
    EXPECT_EQ(device.hardware, "CamSim-ONVIF");
    EXPECT_EQ(device.location, "lab");

    const auto hello = Read(camsim::OnvifHello(camera));
    const auto bye = Read(camsim::OnvifBye(camera));
    ASSERT_TRUE(hello && bye);
    EXPECT_EQ(hello->kind, DiscoveryKind::kHello);
    EXPECT_EQ(bye->kind, DiscoveryKind::kBye);
    // One lasting endpoint per camera, its own.
    EXPECT_EQ(hello->devices[0].endpoint, device.endpoint);
    EXPECT_EQ(bye->devices[0].endpoint, device.endpoint);
    EXPECT_NE(camsim::OnvifEndpoint(other), device.endpoint);
    // Hello and Bye each carry a MessageID of their own, even for the same camera.
    EXPECT_NE(hello->messageId, bye->messageId);
}

// A probe id is echoed in RelatesTo: markup in it stays text.
TEST(CamsimOnvif, EscapesTheProbeIdItEchoes) {
    camsim::CameraSettings camera;
    camera.id = "OV1";
    camera.ip = "10.77.2.1";
    // The probe id holds &, < and >. Reading it back unchanged shows that the writer escapes them
    // and the reader decodes them, instead of the text breaking the document.
    const auto matches = Read(camsim::OnvifProbeMatches(camera, "urn:a&b<c>"));
    ASSERT_TRUE(matches);
    EXPECT_EQ(matches->relatesTo, "urn:a&b<c>");
}

}  // namespace
