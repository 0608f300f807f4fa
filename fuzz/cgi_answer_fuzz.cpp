// A camera's CGI answer as the wizard reads it: framing, de-chunking, values, the records the
// pages and orvane-cli fill, and the Digest challenge. Every text field of a record ends in a
// zero byte within its field and holds no half character, and a value is never read past the
// line that assigns it.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_codec.h"
#include "configure/cgi_answer.h"
#include "configure/cgi_records.h"
#include "fuzz_check.h"
#include "http/http_answer.h"
#include "http/http_auth.h"

namespace {

// The field ends in a zero byte within it, and a value that was valid UTF-8 is cut, if at
// all, between characters.
template <std::size_t N>
void CheckField(const char (&field)[N], std::string_view value) {
    const void* zero = std::memchr(field, 0, N);
    FUZZ_CHECK(zero != nullptr);
    const std::string_view text(field, static_cast<const char*>(zero) - field);
    if (IsValidUtf8(value)) FUZZ_CHECK(IsValidUtf8(text) && value.starts_with(text));
}

void CheckRecords(const AnswerValues& values) {
    NetAttr net{};
    FillNetAttr(values, net);
    CheckField(net.ip, values.Text("ip"));
    CheckField(net.macaddress, values.Text("macaddress"));
    WirelessAttr wifi{};
    FillWirelessAttr(values, wifi);
    CheckField(wifi.wf_ssid, values.Text("wf_ssid"));
    CheckField(wifi.wf_key, values.Text("wf_key"));
    std::vector<WirelessAccessPoint> survey;
    AppendSurvey(values, survey);
    for (std::size_t i = 0; i < survey.size(); ++i) {
        const std::string index = "[" + std::to_string(i) + "]";
        CheckField(survey[i].wessid, values.Text("wessid" + index));
        CheckField(survey[i].wrssi, values.Text("wrssi" + index));
        CheckField(survey[i].wchannel, values.Text("wchannel" + index));
    }
    CheckResultPassed(values);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    IsAcceptedAnswer(answer);
    StatusCode(answer);
    const std::size_t bodyStart = FindBodyStart(answer);
    // Searched piece by piece, the empty line is found where a whole search finds it.
    const std::size_t half = size / 2;
    const std::size_t early = FindBodyStart(answer.substr(0, half));
    FUZZ_CHECK((early != std::string_view::npos ? early : FindBodyStart(answer, half)) ==
               bodyStart);
    if (bodyStart != std::string_view::npos) FUZZ_CHECK(bodyStart <= size);
    const std::string body = AnswerBody(answer);
    const AnswerValues values(body);
    // No value holds a line end: one line of the camera assigns one value.
    for (const char* name : {"ip", "wf_ssid", "wf_key", "wessid[0]", "chkres"})
        FUZZ_CHECK(values.Text(name).find_first_of("\r\n") == std::string_view::npos);
    CheckRecords(values);
    ChooseDigestChallenge(HeaderValues(answer, "WWW-Authenticate"));
    return 0;
}
