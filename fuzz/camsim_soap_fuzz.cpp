// camsim's ONVIF device service: any request body gets an HTTP answer; every answer body is a
// well-formed SOAP 1.2 envelope; whatever a request changed, the camera keeps a name its own
// protocol can carry, a bounded set of scopes, and its WS-Discovery messages still read back
// with its name; a change left to follow the answer has been checked.

#include <pugixml.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "camera_control.h"
#include "fuzz_check.h"
#include "ipv4.h"
#include "onvif/onvif_reader.h"
#include "onvif_device_service.h"
#include "onvif_messages.h"
#include "web_server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    camsim::SimCamera camera;
    camera.settings.id = "OV1";
    camera.settings.name = "Camera 1";
    camera.settings.ip = "10.77.3.3";
    camera.settings.mask = "255.255.0.0";
    camera.settings.password = "ruvok";
    camera.settings.onvif = camsim::OnvifRole::Only;
    camsim::Behaviour behaviour;
    camsim::CameraSet cameras({camera});
    camsim::WebServer web(cameras, behaviour);
    const camsim::CameraControl control(
        cameras, web, nullptr, camsim::DhcpPool{0x0a4dc801, 0x0a4dc809, "255.255.0.0", ""});
    const camsim::HttpRequest request{"POST", "/onvif/device_service", "HTTP/1.1", {}};
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const camsim::DeviceTime now = camsim::OnvifDeviceClock(behaviour);

    const camsim::OnvifReply reply =
        camsim::AnswerOnvifRequest(request, body, cameras, 0, control, behaviour, now);
    FUZZ_CHECK(reply.answer.starts_with("HTTP/1.1 "));
    const size_t headEnd = reply.answer.find("\r\n\r\n");
    FUZZ_CHECK(headEnd != std::string::npos);
    pugi::xml_document document;
    const std::string_view answerBody = std::string_view(reply.answer).substr(headEnd + 4);
    FUZZ_CHECK(document.load_buffer(answerBody.data(), answerBody.size()));
    FUZZ_CHECK(document.child("env:Envelope").child("env:Body"));

    const camsim::CameraSettings after = cameras.Get(0).settings;
    FUZZ_CHECK(camsim::IsAcceptableName(after.name));
    FUZZ_CHECK(after.scopes.size() < 16);
    const std::string hello = camsim::OnvifHello(after);
    const auto read = ReadDiscoveryMessage(std::span(hello.data(), hello.size()));
    FUZZ_CHECK(read && read->devices.size() == 1 && read->devices[0].name == after.name);
    if (reply.followUp.network) {
        const auto ip = camsim::ParseIpv4(reply.followUp.network->ip);
        FUZZ_CHECK(ip && reply.followUp.network->ip == camsim::FormatIpv4(*ip));
    }
    FUZZ_CHECK(!reply.followUp.port || *reply.followUp.port != 0);
    return 0;
}
