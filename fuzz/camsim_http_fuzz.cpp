// camsim's web port: any request head is read within bounds and answered with an HTTP status
// line, the WiFi settings it keeps can always be written back on one line of its answer, and
// the wizard's reader reads them back exactly as kept.

#include <cstdint>
#include <string>
#include <string_view>

#include "cgi_handler.h"
#include "configure/cgi_answer.h"
#include "fuzz_check.h"
#include "http/http_answer.h"
#include "http_request.h"

namespace {

bool FitsOneQuotedValue(const std::string& text) {
    for (const unsigned char c : text)
        if (c < 0x20 || c == 0x7f || c == '"') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    camsim::SimCamera camera;
    camera.settings.ip = "10.77.1.1";
    camera.settings.password = "ruvok";
    camsim::Behaviour behaviour;
    // The first byte picks how the camera asks for the account.
    behaviour.auth = static_cast<camsim::AuthMode>(data[0] % 3);
    behaviour.survey = {{"Home", "40", "WPA2-PSK", "AES", "6"}};
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const auto request = camsim::ParseRequestHead(text.substr(0, camsim::FindHeadEnd(text)));
    if (!request) return 0;
    const std::string answer = camsim::AnswerRequest(*request, camera, behaviour);
    FUZZ_CHECK(answer.starts_with("HTTP/1.1 "));
    FUZZ_CHECK(camera.wifi.ssid.size() <= 32 && FitsOneQuotedValue(camera.wifi.ssid));
    FUZZ_CHECK(camera.wifi.key.size() <= 63 && FitsOneQuotedValue(camera.wifi.key));

    behaviour.auth = camsim::AuthMode::Basic;
    const camsim::HttpRequest read{"GET",
                                   "/cgi-bin/hi3510/param.cgi?cmd=getwirelessattr",
                                   "HTTP/1.1",
                                   {{"Authorization", "Basic YWRtaW46cnV2b2s="}}};
    const AnswerValues values(AnswerBody(camsim::AnswerRequest(read, camera, behaviour)));
    FUZZ_CHECK(values.Text("wf_ssid") == camera.wifi.ssid);
    FUZZ_CHECK(values.Text("wf_key") == camera.wifi.key);
    return 0;
}
