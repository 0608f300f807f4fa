// The ONVIF device management client against a scripted device service on 127.0.0.1: what it
// sends (token in the device's time, fresh nonces, Digest after 401, nothing in clear) and
// what each kind of answer becomes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "onvif/device_client.h"
#include "onvif/ws_security.h"
#include "tests/cgi/http_fixture.h"

namespace {

using std::chrono::steady_clock;

// Wraps a body in a SOAP 1.2 envelope that declares the tds, tt and ter prefixes the scripted
// answers use.
std::string Envelope(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
           "xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
           "xmlns:ter=\"http://www.onvif.org/ver10/error\"><SOAP-ENV:Body>" +
           body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// One scripted answer: a 200 that carries the enveloped body.
AnswerScript Ok(const std::string& body) {
    return {{OkAnswer(Envelope(body))}};
}

// A SOAP Sender fault with the given subcode and reason text, sent as HTTP 400; the fault test
// shows the client sorting faults by this subcode.
AnswerScript Fault(const std::string& subcode, const std::string& reason) {
    const std::string envelope = Envelope(
        "<SOAP-ENV:Fault><SOAP-ENV:Code><SOAP-ENV:Value>SOAP-ENV:Sender</SOAP-ENV:Value>"
        "<SOAP-ENV:Subcode><SOAP-ENV:Value>" +
        subcode +
        "</SOAP-ENV:Value></SOAP-ENV:Subcode></SOAP-ENV:Code><SOAP-ENV:Reason>"
        "<SOAP-ENV:Text xml:lang=\"en\">" +
        reason + "</SOAP-ENV:Text></SOAP-ENV:Reason></SOAP-ENV:Fault>");
    // Content-Length is counted from the finished envelope, so the client reads exactly the fault.
    return {{"HTTP/1.1 400 Bad Request\r\nContent-Type: application/soap+xml\r\nContent-Length: " +
             std::to_string(envelope.size()) + "\r\n\r\n" + envelope}};
}

// A 401 with an empty body and the given challenge, Digest or Basic.
AnswerScript Unauthorized(const std::string& challenge) {
    return {{"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + challenge +
             "\r\nContent-Length: 0\r\n\r\n"}};
}

// The device's clock an hour ahead of the PC's.
AnswerScript ClockHourAhead() {
    // The hour is added before the split into date and time, so a clock near midnight rolls over:
    // at 23:30 UTC the device reports 00:30 of the next day.
    const auto now = std::chrono::system_clock::now() + std::chrono::hours(1);
    const auto days = std::chrono::floor<std::chrono::days>(now);
    const std::chrono::year_month_day date{days};
    // The time of day is what remains after flooring to whole days, itself floored to whole
    // seconds.
    const std::chrono::hh_mm_ss time{std::chrono::floor<std::chrono::seconds>(now - days)};
    return Ok(
        "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:UTCDateTime><tt:Time>"
        "<tt:Hour>" +
        std::to_string(time.hours().count()) + "</tt:Hour><tt:Minute>" +
        std::to_string(time.minutes().count()) + "</tt:Minute><tt:Second>" +
        std::to_string(time.seconds().count()) + "</tt:Second></tt:Time><tt:Date><tt:Year>" +
        std::to_string(int(date.year())) + "</tt:Year><tt:Month>" +
        std::to_string(unsigned(date.month())) + "</tt:Month><tt:Day>" +
        std::to_string(unsigned(date.day())) +
        "</tt:Day></tt:Date></tt:UTCDateTime></tds:SystemDateAndTime>"
        "</tds:GetSystemDateAndTimeResponse>");
}

// One manual IPv4 interface with DHCP off, whose address and prefix length the first test checks.
const std::string kInterfaces =
    "<tds:GetNetworkInterfacesResponse><tds:NetworkInterfaces token=\"eth0\">"
    "<tt:Enabled>true</tt:Enabled><tt:Info><tt:HwAddress>00:11:22:33:44:55</tt:HwAddress>"
    "</tt:Info><tt:IPv4><tt:Enabled>true</tt:Enabled><tt:Config><tt:Manual><tt:Address>"
    "10.77.2.1</tt:Address><tt:PrefixLength>24</tt:PrefixLength></tt:Manual>"
    "<tt:DHCP>false</tt:DHCP></tt:Config></tt:IPv4></tds:NetworkInterfaces>"
    "</tds:GetNetworkInterfacesResponse>";

// The password holds & and <, so the tests can see it escaped in XML and look for it sent in
// clear.
OnvifDeviceClient Client(const HttpFixture& device, OnvifDeviceOptions options = {}) {
    return OnvifDeviceClient("127.0.0.1", device.Port(), "/onvif/device_service", "admin",
                             "s3cret&<pw", options);
}

// The text between `open` and the next '<' of `request`.
std::string Between(const std::string& request, const std::string& open) {
    // Returns empty when open is absent; with no '<' after it, npos minus start makes substr take
    // the rest of the request.
    const std::size_t at = request.find(open);
    if (at == std::string::npos) return {};
    const std::size_t start = at + open.size();
    return request.substr(start, request.find('<', start) - start);
}

bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Three answers in order: the clock, then one for each call.
TEST(OnvifDeviceClient, ReadsWithATokenInTheDevicesTime) {
    HttpFixture device({ClockHourAhead(), Ok(kInterfaces),
                        Ok("<tds:GetDeviceInformationResponse><tds:Model>IPC-22</tds:Model>"
                           "</tds:GetDeviceInformationResponse>")});
    OnvifDeviceClient client = Client(device);
    std::vector<OnvifInterface> interfaces;
    ASSERT_EQ(client.GetNetworkInterfaces(interfaces), CgiFailure::kNone);
    ASSERT_EQ(interfaces.size(), 1u);
    EXPECT_EQ(interfaces[0].address, "10.77.2.1");
    EXPECT_EQ(interfaces[0].prefixLength, 24);
    OnvifDeviceInformation information;
    ASSERT_EQ(client.GetDeviceInformation(information), CgiFailure::kNone);
    EXPECT_EQ(information.model, "IPC-22");
    ASSERT_TRUE(client.ClockOffset());
    EXPECT_NEAR(*client.ClockOffset(), 3600, 2);

    const std::vector<std::string> requests = device.Requests();
    // Only one clock request for two calls: the second call reuses the offset read before the
    // first.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(Holds(requests[0], "POST /onvif/device_service HTTP/1.1\r\n"));
    EXPECT_TRUE(Holds(requests[0],
                      "action=\"http://www.onvif.org/ver10/device/wsdl/"
                      "GetSystemDateAndTime\""));
    // The clock is asked without a security header, since the token's time can only be stamped
    // once the clock is known.
    EXPECT_FALSE(Holds(requests[0], "Security"));
    const auto pcNow = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // Both authenticated requests carry a digest token, with the password nowhere in clear and no
    // HTTP authentication header.
    for (const std::string& request : {requests[1], requests[2]}) {
        EXPECT_TRUE(Holds(request, "#PasswordDigest\">"));
        EXPECT_FALSE(Holds(request, "s3cret"));
        EXPECT_FALSE(Holds(request, "Authorization:"));
        const std::string created = Between(request, "<wsu:Created>");
        // Created must be the PC's time plus the device's hour, give or take one second for a tick
        // between sending and this check.
        EXPECT_TRUE(created == FormatUtcTime(pcNow + 3600) ||
                    created == FormatUtcTime(pcNow + 3599) ||
                    created == FormatUtcTime(pcNow + 3601))
            << created;
    }
    EXPECT_TRUE(Holds(requests[1], "<s:Body><tds:GetNetworkInterfaces/></s:Body>"));
    const std::string nonce = Between(requests[1], "#Base64Binary\">");
    // 24 base64 characters are six four-character groups, which encode at most 18 bytes of nonce.
    EXPECT_EQ(nonce.size(), 24u);
    // Each request carries its own nonce.
    EXPECT_NE(nonce, Between(requests[2], "#Base64Binary\">"));
}

TEST(OnvifDeviceClient, ASetThatNeedsARebootIsFollowedBySystemReboot) {
    HttpFixture device({ClockHourAhead(),
                        Ok("<tds:SetNetworkInterfacesResponse><tds:RebootNeeded>true"
                           "</tds:RebootNeeded></tds:SetNetworkInterfacesResponse>"),
                        Ok("<tds:SystemRebootResponse><tds:Message>Rebooting in 30 s"
                           "</tds:Message></tds:SystemRebootResponse>")});
    OnvifDeviceClient client = Client(device);
    OnvifNetworkChange change;
    change.interfaceToken = "eth0";
    change.address = "10.77.2.9";
    change.mask = "255.255.254.0";
    // Starts false so that the true below shows the call set it.
    bool rebooted = false;
    ASSERT_EQ(client.ApplyNetworkChange(change, rebooted), CgiFailure::kNone);
    // RebootNeeded true in the Set answer makes the client send SystemReboot and report that it
    // did.
    EXPECT_TRUE(rebooted);
    const std::vector<std::string> requests = device.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(Holds(requests[1],
                      "<tds:SetNetworkInterfaces><tds:InterfaceToken>eth0</tds:InterfaceToken>"
                      "<tds:NetworkInterface><tt:Enabled>true</tt:Enabled><tt:IPv4><tt:Enabled>"
                      "true</tt:Enabled><tt:Manual><tt:Address>10.77.2.9</tt:Address>"
                      "<tt:PrefixLength>23</tt:PrefixLength></tt:Manual><tt:DHCP>false</tt:DHCP>"
                      "</tt:IPv4></tds:NetworkInterface></tds:SetNetworkInterfaces>"));
    // The reboot is the third request, after the clock and the Set.
    EXPECT_TRUE(Holds(requests[2], "<tds:SystemReboot/>"));
}

TEST(OnvifDeviceClient, TheNameKeepsTheOtherConfigurableScopes) {
    // The scopes read back: one Fixed type scope, a Configurable name and a Configurable location.
    HttpFixture device(
        {ClockHourAhead(),
         Ok("<tds:GetScopesResponse><tds:Scopes><tt:ScopeDef>Fixed</tt:ScopeDef><tt:ScopeItem>"
            "onvif://www.onvif.org/type/video_encoder</tt:ScopeItem></tds:Scopes><tds:Scopes>"
            "<tt:ScopeDef>Configurable</tt:ScopeDef><tt:ScopeItem>onvif://www.onvif.org/name/Old"
            "</tt:ScopeItem></tds:Scopes><tds:Scopes><tt:ScopeDef>Configurable</tt:ScopeDef>"
            "<tt:ScopeItem>onvif://www.onvif.org/location/hall</tt:ScopeItem></tds:Scopes>"
            "</tds:GetScopesResponse>"),
         Ok("<tds:SetScopesResponse/>")});
    OnvifDeviceClient client = Client(device);
    // In the name scope the space becomes %20, < becomes %3C, & becomes %26 and > becomes %3E.
    ASSERT_EQ(client.SetName("Door <A&B>"), CgiFailure::kNone);
    const std::vector<std::string> requests = device.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // SetScopes carries only Configurable scopes: the location as it was and the new name in place
    // of the old one, with the Fixed type scope left out.
    EXPECT_TRUE(Holds(requests[2],
                      "<tds:SetScopes><tds:Scopes>onvif://www.onvif.org/location/hall</tds:Scopes>"
                      "<tds:Scopes>onvif://www.onvif.org/name/Door%20%3CA%26B%3E</tds:Scopes>"
                      "</tds:SetScopes>"));
    // A control character is never sent.
    EXPECT_EQ(client.SetName("a\nb"), CgiFailure::kArguments);
    // The refused name made no request: the count is still the three from before.
    EXPECT_EQ(device.Requests().size(), 3u);
}

TEST(OnvifDeviceClient, FaultsBecomeRefusedOrRejectedWithTheirReason) {
    // After the clock, one fault for each call.
    HttpFixture device({ClockHourAhead(), Fault("ter:InvalidIPv4Address", "Invalid gateway"),
                        Fault("ter:NotAuthorized", "Sender not Authorized")});
    OnvifDeviceClient client = Client(device);
    // An InvalidIPv4Address fault rejects the value, and its reason text comes through LastReason.
    EXPECT_EQ(client.SetNetworkDefaultGateway("10.77.2.254"), CgiFailure::kRejected);
    EXPECT_EQ(client.LastReason(), "Invalid gateway");
    std::string hostname;
    // A NotAuthorized fault refuses the credentials, and LastFailure keeps that result as well.
    EXPECT_EQ(client.GetHostname(hostname), CgiFailure::kRefused);
    EXPECT_EQ(client.LastFailure(), CgiFailure::kRefused);
}

TEST(OnvifDeviceClient, AWebServerWithoutADeviceServiceIsNamedSo) {
    // A camera's own web server: no clock, then no device service, by its HTTP status; a 200
    // that is no SOAP stays unreadable.
    const AnswerScript notAllowed = {
        {"HTTP/1.1 405 Method Not Allowed\r\nContent-Type: text/html\r\nContent-Length: "
         "0\r\n\r\n"}};
    // Two 405 answers, then a 200 page that is not SOAP.
    HttpFixture device({notAllowed, notAllowed, {{OkAnswer("<html>hello</html>")}}});
    OnvifDeviceClient client = Client(device);
    std::string hostname;
    // The first call uses both 405s, one for the clock request and one for the call itself, and
    // the reason names the status.
    EXPECT_EQ(client.GetHostname(hostname), CgiFailure::kRejected);
    EXPECT_EQ(client.LastReason(), "no ONVIF device service at this address (HTTP 405)");
    // The second call gets the HTML page, which the client cannot read as an answer.
    EXPECT_EQ(client.GetHostname(hostname), CgiFailure::kRejected);
    EXPECT_EQ(client.LastReason(), "unreadable answer");
}

TEST(OnvifDeviceClient, AnHttp401IsAnsweredWithDigestOnlyNeverInClear) {
    const std::string digest = "Digest realm=\"onvif\", nonce=\"abc123\", qop=\"auth\"";
    // Six answers: clock, a Digest 401 and then success, two Digest 401s, and a 401 that offers
    // Basic only.
    HttpFixture device({ClockHourAhead(), Unauthorized(digest),
                        Ok("<tds:GetHostnameResponse><tds:HostnameInformation><tt:Name>cam"
                           "</tt:Name></tds:HostnameInformation></tds:GetHostnameResponse>"),
                        Unauthorized(digest), Unauthorized(digest),
                        Unauthorized("Basic realm=\"onvif\"")});
    OnvifDeviceClient client = Client(device);
    std::string hostname;
    // First call: request 1 gets the 401, and the Digest retry in request 2 succeeds.
    ASSERT_EQ(client.GetHostname(hostname), CgiFailure::kNone);
    EXPECT_EQ(hostname, "cam");
    // Second call: a 401 even to the Digest retry ends in kRefused after two requests.
    EXPECT_EQ(client.GetHostname(hostname), CgiFailure::kRefused);  // 401 after Digest
    // Third call: one request, and the Basic-only challenge gets no retry, which makes six
    // requests in all.
    EXPECT_EQ(client.GetHostname(hostname), CgiFailure::kRefused);  // Basic only: not answered
    const std::vector<std::string> requests = device.Requests();
    ASSERT_EQ(requests.size(), 6u);
    // The Digest header names the user and the realm, with the service path as uri.
    EXPECT_TRUE(Holds(requests[2], "Authorization: Digest username=\"admin\", realm=\"onvif\""));
    EXPECT_TRUE(Holds(requests[2], "uri=\"/onvif/device_service\""));
    // A request answered with Digest no longer carries the WS-Security token.
    EXPECT_FALSE(Holds(requests[2], "wsse:Security"));
    // None of the six requests holds a Basic header or the password.
    for (const std::string& request : requests) {
        EXPECT_FALSE(Holds(request, "Basic "));
        EXPECT_FALSE(Holds(request, "s3cret"));
    }
}

TEST(OnvifDeviceClient, PlainPasswordOnlyWhenAllowed) {
    HttpFixture device({ClockHourAhead(), Unauthorized("Basic realm=\"onvif\""),
                        Ok("<tds:GetHostnameResponse/>")});
    // Only with allowPlainPassword may the client send the password as text, both in the token and
    // by Basic.
    OnvifDeviceOptions options;
    options.allowPlainPassword = true;
    OnvifDeviceClient client = Client(device, options);
    std::string hostname;
    ASSERT_EQ(client.GetHostname(hostname), CgiFailure::kNone);
    const std::vector<std::string> requests = device.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // In the token the password is XML-escaped: & as &amp; and < as &lt;.
    EXPECT_TRUE(Holds(requests[1], "#PasswordText\">s3cret&amp;&lt;pw<"));
    // After the Basic 401 the retry uses Basic, which this option allows.
    EXPECT_TRUE(Holds(requests[2], "Authorization: Basic "));
}

TEST(OnvifDeviceClient, ASilentOrMissingDeviceCostsABoundedWait) {
    {
        // A scripted device that gives no answer.
        HttpFixture device({AnswerScript{{}, {}, true}});
        OnvifDeviceOptions options;
        options.timeoutMs = 300;
        OnvifDeviceClient client = Client(device, options);
        const auto start = steady_clock::now();
        std::int64_t utc = 0;
        // A clock request with no reply ends in kNoAnswer.
        EXPECT_EQ(client.GetSystemDateAndTime(utc), CgiFailure::kNoAnswer);
        // The whole call must end within the deadline CgiCallDeadlineMs derives from the 300 ms
        // timeout.
        EXPECT_LT(steady_clock::now() - start, std::chrono::milliseconds(CgiCallDeadlineMs(300)));
    }
    // Nothing listens on this port, so the call fails to connect, which is kUnreachable and not
    // kNoAnswer.
    OnvifDeviceClient nobody("127.0.0.1", ClosedPort(), "/onvif/device_service", "admin", "pw");
    std::vector<OnvifScope> scopes;
    EXPECT_EQ(nobody.GetScopes(scopes), CgiFailure::kUnreachable);
}

}  // namespace
