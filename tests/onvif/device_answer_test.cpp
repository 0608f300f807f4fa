// The device service's answer reader, with answers as devices send them (other prefixes, SOAP
// 1.1, extra elements, several interfaces, IPv6 parts, faults with subcodes) and hostile
// documents; the UsernameToken's digest and the requests' escaping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text_codec.h"
#include "onvif/device_answer.h"
#include "onvif/device_request.h"
#include "onvif/ws_security.h"

namespace {

// The reader is expected to match elements by these namespace URIs rather than by prefix, as the
// SOAP 1.1 case with other prefixes and a default namespace shows.
const std::string kEnv12 = "http://www.w3.org/2003/05/soap-envelope";
const std::string kTds = "http://www.onvif.org/ver10/device/wsdl";
const std::string kTt = "http://www.onvif.org/ver10/schema";

// An answer in the usual prefixes around `body`.
std::string Answer(const std::string& body) {
    // The XML declaration here is exactly 38 characters, so Answer(...).substr(38) drops it and
    // keeps the newline; the DOCTYPE case relies on that to put its own declaration first.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<env:Envelope xmlns:env=\"" + kEnv12 +
           "\" xmlns:tds=\"" + kTds + "\" xmlns:tt=\"" + kTt + "\"><env:Header/><env:Body>" + body +
           "</env:Body></env:Envelope>";
}

// eth0 has a Manual IPv4 address plus LinkLocal IPv4 and IPv6 parts, and wlan0 is disabled with
// only a FromDHCP address. The refusal test also slices this text around the first PrefixLength.
const std::string kInterfaces = Answer(R"(<tds:GetNetworkInterfacesResponse>
  <tds:NetworkInterfaces token="eth0"><tt:Enabled>true</tt:Enabled>
    <tt:Info><tt:Name>eth0</tt:Name><tt:HwAddress>00:11:22:33:44:55</tt:HwAddress><tt:MTU>1500</tt:MTU></tt:Info>
    <tt:Link><tt:AdminSettings><tt:AutoNegotiation>true</tt:AutoNegotiation></tt:AdminSettings></tt:Link>
    <tt:IPv4><tt:Enabled>true</tt:Enabled><tt:Config>
      <tt:Manual><tt:Address>10.77.2.1</tt:Address><tt:PrefixLength>24</tt:PrefixLength></tt:Manual>
      <tt:LinkLocal><tt:Address>169.254.3.4</tt:Address><tt:PrefixLength>16</tt:PrefixLength></tt:LinkLocal>
      <tt:DHCP>false</tt:DHCP></tt:Config></tt:IPv4>
    <tt:IPv6><tt:Enabled>true</tt:Enabled><tt:Config><tt:AcceptRouterAdvert>true</tt:AcceptRouterAdvert>
      <tt:LinkLocal><tt:Address>fe80::211:22ff:fe33:4455</tt:Address><tt:PrefixLength>64</tt:PrefixLength></tt:LinkLocal>
      <tt:DHCP>Off</tt:DHCP></tt:Config></tt:IPv6>
  </tds:NetworkInterfaces>
  <tds:NetworkInterfaces token="wlan0"><tt:Enabled>false</tt:Enabled>
    <tt:IPv4><tt:Enabled>true</tt:Enabled><tt:Config>
      <tt:FromDHCP><tt:Address>192.168.1.50</tt:Address><tt:PrefixLength>24</tt:PrefixLength></tt:FromDHCP>
      <tt:DHCP>true</tt:DHCP></tt:Config></tt:IPv4>
  </tds:NetworkInterfaces>
</tds:GetNetworkInterfacesResponse>)");

TEST(OnvifDeviceAnswer, ReadsInterfacesAndIgnoresIpv6) {
    const OnvifAnswer answer = ReadOnvifAnswer(kInterfaces);
    ASSERT_EQ(answer.kind, OnvifAnswerKind::kResponse);
    EXPECT_EQ(answer.response, "GetNetworkInterfacesResponse");
    ASSERT_EQ(answer.interfaces.size(), 2u);
    const OnvifInterface& wired = answer.interfaces[0];
    EXPECT_EQ(wired.token, "eth0");
    EXPECT_TRUE(wired.enabled);
    EXPECT_EQ(wired.hwAddress, "00:11:22:33:44:55");
    EXPECT_TRUE(wired.ipv4Enabled);
    EXPECT_FALSE(wired.dhcp);
    EXPECT_EQ(wired.address, "10.77.2.1");
    EXPECT_EQ(wired.prefixLength, 24);
    const OnvifInterface& wireless = answer.interfaces[1];
    EXPECT_EQ(wireless.token, "wlan0");
    EXPECT_FALSE(wireless.enabled);
    EXPECT_TRUE(wireless.dhcp);
    EXPECT_EQ(wireless.address, "");
    EXPECT_EQ(wireless.prefixLength, -1);
    EXPECT_EQ(wireless.dhcpAddress, "192.168.1.50");
}

TEST(OnvifDeviceAnswer, ReadsEachResponseInTheFormsDevicesUse) {
    // SOAP 1.1 envelope, a default namespace for the response and other prefixes.
    const std::string soap11 =
        "<S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body>"
        "<GetHostnameResponse xmlns=\"" +
        kTds + "\"><HostnameInformation><a:FromDHCP xmlns:a=\"" + kTt +
        "\">false</a:FromDHCP><a:Name xmlns:a=\"" + kTt +
        "\">cam-hall</a:Name></HostnameInformation></GetHostnameResponse></S:Body></S:Envelope>";
    // The envelope uses the SOAP 1.1 namespace, the response sits in a default namespace, and each
    // a: element declares its own prefix binding; all three must still read.
    OnvifAnswer answer = ReadOnvifAnswer(soap11);
    ASSERT_EQ(answer.kind, OnvifAnswerKind::kResponse);
    EXPECT_EQ(answer.hostname, "cam-hall");

    answer = ReadOnvifAnswer(Answer(
        "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime>"
        "<tt:DateTimeType>Manual</tt:DateTimeType><tt:DaylightSavings>false</tt:DaylightSavings>"
        "<tt:TimeZone><tt:TZ>CST-8</tt:TZ></tt:TimeZone><tt:UTCDateTime>"
        "<tt:Time><tt:Hour>7</tt:Hour><tt:Minute>50</tt:Minute><tt:Second>45</tt:Second></tt:Time>"
        "<tt:Date><tt:Year>2010</tt:Year><tt:Month>9</tt:Month><tt:Day>16</tt:Day></tt:Date>"
        "</tt:UTCDateTime><tt:LocalDateTime><tt:Time><tt:Hour>15</tt:Hour><tt:Minute>50</tt:Minute>"
        "<tt:Second>45</tt:Second></tt:Time><tt:Date><tt:Year>2010</tt:Year><tt:Month>9</tt:Month>"
        "<tt:Day>16</tt:Day></tt:Date></tt:LocalDateTime>"
        "</tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>"));
    // The answer carries UTC 07:50:45 and local 15:50:45 (TZ CST-8). deviceUtc must come from
    // UTCDateTime, and FormatUtcTime writes it with a trailing Z.
    ASSERT_TRUE(answer.deviceUtc);
    EXPECT_EQ(FormatUtcTime(*answer.deviceUtc), "2010-09-16T07:50:45Z");

    answer = ReadOnvifAnswer(Answer(
        "<tds:GetDeviceInformationResponse><tds:Manufacturer>Acme &amp; Co</tds:Manufacturer>"
        "<tds:Model>IPC-22</tds:Model><tds:FirmwareVersion>V5.1</tds:FirmwareVersion>"
        "<tds:SerialNumber>SN1</tds:SerialNumber><tds:HardwareId>HW 2</tds:HardwareId>"
        "<tds:Extra>ignored</tds:Extra></tds:GetDeviceInformationResponse>"));
    // &amp; decodes to a plain ampersand, and the unknown Extra element is skipped without failing
    // the answer.
    EXPECT_EQ(answer.information.manufacturer, "Acme & Co");
    EXPECT_EQ(answer.information.firmwareVersion, "V5.1");
    EXPECT_EQ(answer.information.serialNumber, "SN1");

    answer = ReadOnvifAnswer(Answer(
        "<tds:GetNetworkDefaultGatewayResponse><tds:NetworkGateway>"
        "<tt:IPv4Address>10.77.2.254</tt:IPv4Address><tt:IPv6Address>fe80::1</tt:IPv6Address>"
        "</tds:NetworkGateway></tds:GetNetworkDefaultGatewayResponse>"));
    // Only the IPv4 gateway is kept; the IPv6Address element does not reach gateways.
    EXPECT_EQ(answer.gateways, std::vector<std::string>{"10.77.2.254"});

    answer = ReadOnvifAnswer(
        Answer("<tds:GetNetworkProtocolsResponse>"
               "<tds:NetworkProtocols><tt:Name>HTTP</tt:Name><tt:Enabled>true</tt:Enabled>"
               "<tt:Port>80</tt:Port><tt:Port>8080</tt:Port></tds:NetworkProtocols>"
               "<tds:NetworkProtocols><tt:Name>RTSP</tt:Name><tt:Enabled>true</tt:Enabled>"
               "<tt:Port>554</tt:Port></tds:NetworkProtocols></tds:GetNetworkProtocolsResponse>"));
    ASSERT_EQ(answer.protocols.size(), 2u);
    EXPECT_EQ(answer.protocols[0].name, "HTTP");
    // Repeated Port elements in one NetworkProtocols accumulate in document order, and each
    // NetworkProtocols becomes its own entry.
    EXPECT_EQ(answer.protocols[0].ports, (std::vector<std::uint16_t>{80, 8080}));

    answer = ReadOnvifAnswer(
        Answer("<tds:GetScopesResponse>"
               "<tds:Scopes><tt:ScopeDef>Fixed</tt:ScopeDef>"
               "<tt:ScopeItem>onvif://www.onvif.org/type/video_encoder</tt:ScopeItem></tds:Scopes>"
               "<tds:Scopes><tt:ScopeDef>Configurable</tt:ScopeDef>"
               "<tt:ScopeItem>onvif://www.onvif.org/name/Hall</tt:ScopeItem></tds:Scopes>"
               "</tds:GetScopesResponse>"));
    ASSERT_EQ(answer.scopes.size(), 2u);
    // ScopeDef Fixed gives fixed true and Configurable gives false; the uri is the ScopeItem text.
    EXPECT_TRUE(answer.scopes[0].fixed);
    EXPECT_FALSE(answer.scopes[1].fixed);
    EXPECT_EQ(answer.scopes[1].uri, "onvif://www.onvif.org/name/Hall");

    answer = ReadOnvifAnswer(
        Answer("<tds:SetNetworkInterfacesResponse><tds:RebootNeeded>true</tds:RebootNeeded>"
               "</tds:SetNetworkInterfacesResponse>"));
    EXPECT_EQ(answer.kind, OnvifAnswerKind::kResponse);
    // A Set response also reads as kResponse, with RebootNeeded taken as a boolean.
    EXPECT_TRUE(answer.rebootNeeded);
}

TEST(OnvifDeviceAnswer, ReadsFaultsWithSubcodesAndCleansTheReason) {
    const std::string notAuthorized = Answer(
        "<env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode>"
        "<env:Value xmlns:ter=\"http://www.onvif.org/ver10/error\">ter:NotAuthorized</env:Value>"
        "</env:Subcode></env:Code><env:Reason><env:Text xml:lang=\"en\">Sender not "
        "Authorized</env:Text></env:Reason></env:Fault>");
    OnvifAnswer answer = ReadOnvifAnswer(notAuthorized);
    ASSERT_EQ(answer.kind, OnvifAnswerKind::kFault);
    // The top-level Code value "env:Sender" loses its prefix, and the subcode ter:NotAuthorized
    // makes NotAuthorized() true.
    EXPECT_EQ(answer.fault.code, "Sender");
    EXPECT_TRUE(answer.fault.NotAuthorized());

    // Nested subcodes; a reason with a control character and far too long.
    answer = ReadOnvifAnswer(Answer(
        "<env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode>"
        "<env:Value>ter:InvalidArgVal</env:Value><env:Subcode><env:Value>ter:InvalidIPv4Address"
        "</env:Value></env:Subcode></env:Subcode></env:Code><env:Reason><env:Text>Bad&#27;[31m "
        "address" +
        std::string(600, 'x') + "</env:Text></env:Reason></env:Fault>"));
    ASSERT_EQ(answer.kind, OnvifAnswerKind::kFault);
    // Nested Subcode values are flattened outermost first, each with its prefix stripped.
    EXPECT_EQ(answer.fault.subcodes,
              (std::vector<std::string>{"InvalidArgVal", "InvalidIPv4Address"}));
    EXPECT_FALSE(answer.fault.NotAuthorized());
    // &#27; (ESC) turns into a space, so the first 13 characters are "Bad [31m addr". The 600 x
    // characters push the reason past the limit, and it is cut to exactly kOnvifMaxReason.
    EXPECT_EQ(answer.fault.reason.substr(0, 13), "Bad [31m addr");
    EXPECT_EQ(answer.fault.reason.size(), kOnvifMaxReason);

    // Character references that decode to no character (a surrogate, a value past U+10FFFF)
    // leave well-formed text.
    answer = ReadOnvifAnswer(
        Answer("<env:Fault><env:Code><env:Value>env:Sender</env:Value></env:Code><env:Reason>"
               "<env:Text>a&#xD800;b&#xFFFFFFFFFF84;c</env:Text></env:Reason></env:Fault>"));
    ASSERT_EQ(answer.kind, OnvifAnswerKind::kFault);
    // A surrogate reference and one past U+10FFFF do not make the fault unreadable. The letters
    // around them survive, and the result stays strict UTF-8.
    EXPECT_EQ(answer.fault.reason.front(), 'a');
    EXPECT_EQ(answer.fault.reason.back(), 'c');
    EXPECT_TRUE(IsStrictUtf8(answer.fault.reason));

    // SOAP 1.1.
    answer = ReadOnvifAnswer(
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
        "<faultcode>s:Client</faultcode><faultstring>Hostname too long</faultstring>"
        "</s:Fault></s:Body></s:Envelope>");
    ASSERT_EQ(answer.kind, OnvifAnswerKind::kFault);
    // In SOAP 1.1, faultcode "s:Client" loses its prefix and becomes the code, and faultstring
    // becomes the reason.
    EXPECT_EQ(answer.fault.code, "Client");
    EXPECT_EQ(answer.fault.reason, "Hostname too long");
}

TEST(OnvifDeviceAnswer, RefusesValuesOutOfBoundsAndHostileDocuments) {
    // This DTD declares nested entities that the body never references, so the refusal must come
    // from the DOCTYPE itself, not from expanding it.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]>";
    const std::string gateway =
        "<tds:GetNetworkDefaultGatewayResponse><tds:NetworkGateway>"
        "<tt:IPv4Address>ADDR</tt:IPv4Address></tds:NetworkGateway>"
        "</tds:GetNetworkDefaultGatewayResponse>";
    // Replaces the 4-character ADDR placeholder with the value under test.
    auto withGateway = [&](const std::string& address) {
        std::string body = gateway;
        return Answer(body.replace(body.find("ADDR"), 4, address));
    };
    // manual ends just before eth0's Manual PrefixLength of 24, and rest starts at the first
    // closing PrefixLength tag, which closes that same element. manual + "<tt:PrefixLength>33" +
    // rest therefore changes only that one value.
    const std::string manual = kInterfaces.substr(0, kInterfaces.find("<tt:PrefixLength>24"));
    const std::string rest = kInterfaces.substr(kInterfaces.find("</tt:PrefixLength>"));
    std::string deep;
    // Forty tds:x elements are opened inside the Body and never closed.
    for (int i = 0; i < 40; ++i) deep += "<tds:x>";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a DOCTYPE with entities", laughs + Answer("<tds:GetHostnameResponse/>").substr(38)},
        {"an external entity",
         "<!DOCTYPE e [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + withGateway("&x;")},
        {"too deep", Answer(deep)},
        {"too big", Answer("<tds:GetHostnameResponse>" + std::string(kOnvifMaxAnswer, ' ') +
                           "</tds:GetHostnameResponse>")},
        {"a NUL", withGateway(std::string("10.0.0.1\0", 9))},
        {"a NUL as a reference", withGateway("10.0.0.1&#0;")},
        {"bad UTF-8", withGateway("10.0.0.\xff")},
        {"a control in a value", withGateway("10.0.0.1&#7;")},
        {"an address that is not strict IPv4", withGateway("10.0.0.01x")},
        {"a prefix over 32", manual + "<tt:PrefixLength>33" + rest},
        {"a negative prefix", manual + "<tt:PrefixLength>-1" + rest},
        {"a port 0", Answer("<tds:GetNetworkProtocolsResponse><tds:NetworkProtocols>"
                            "<tt:Name>HTTP</tt:Name><tt:Enabled>true</tt:Enabled><tt:Port>0"
                            "</tt:Port></tds:NetworkProtocols></tds:GetNetworkProtocolsResponse>")},
        {"a port over 65535",
         Answer(
             "<tds:GetNetworkProtocolsResponse><tds:NetworkProtocols><tt:Name>HTTP</tt:Name>"
             "<tt:Port>65536</tt:Port></tds:NetworkProtocols></tds:GetNetworkProtocolsResponse>")},
        {"a text too long",
         Answer("<tds:GetHostnameResponse><tds:HostnameInformation><tt:Name>" +
                std::string(kOnvifMaxValue + 1, 'n') +
                "</tt:Name></tds:HostnameInformation></tds:GetHostnameResponse>")},
        {"a boolean that is none",
         Answer("<tds:SetNetworkInterfacesResponse><tds:RebootNeeded>yes"
                "</tds:RebootNeeded></tds:SetNetworkInterfacesResponse>")},
        {"a response outside the device namespace",
         "<e:Envelope xmlns:e=\"" + kEnv12 +
             "\"><e:Body><x:GetHostnameResponse xmlns:x=\"urn:x\"/>"
             "</e:Body></e:Envelope>"},
        {"no envelope", "<tds:GetHostnameResponse xmlns:tds=\"" + kTds + "\"/>"},
        {"truncated", kInterfaces.substr(0, kInterfaces.size() / 2)},
        {"HTML", "<html><body>404</body></html>"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the case's label to any failure message from the check below.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadOnvifAnswer(c.text).kind, OnvifAnswerKind::kUnreadable);
    }
}

// A worked example published for ONVIF clients; python3 gives the same:
//   base64.b64encode(hashlib.sha1(base64.b64decode('LKqI6G/AikKCQrN0zqZFlg==')
//       + b'2010-09-16T07:50:45Z' + b'userpassword').digest())
TEST(OnvifWsSecurity, PasswordDigestOfAWorkedExample) {
    // These are the 16 raw nonce bytes; the header must carry their base64 form, not the bytes
    // themselves.
    const std::string nonce = "\x2c\xaa\x88\xe8\x6f\xc0\x8a\x42\x82\x42\xb3\x74\xce\xa6\x45\x96";
    // The digest is base64(SHA-1(nonce + created + password)), using the raw nonce bytes as the
    // Python line above does.
    EXPECT_EQ(PasswordDigest(nonce, "2010-09-16T07:50:45Z", "userpassword"),
              "tuOSpGlFlIXsozq4HFNeeGeFLEI=");
    const std::string header = UsernameTokenHeader("admin", "userpassword", "2010-09-16T07:50:45Z",
                                                   nonce, PasswordForm::kDigest);
    EXPECT_NE(header.find("#PasswordDigest\">tuOSpGlFlIXsozq4HFNeeGeFLEI=<"), std::string::npos);
    EXPECT_NE(header.find(">LKqI6G/AikKCQrN0zqZFlg==<"), std::string::npos);
    // In digest form, the plaintext password must not appear anywhere in the header.
    EXPECT_EQ(header.find("userpassword"), std::string::npos);
}

TEST(OnvifDeviceRequest, TextsOfOursCannotChangeTheRequest) {
    // A username holding a closing tag must come out escaped, so it cannot end the Username
    // element or add elements.
    const std::string header =
        UsernameTokenHeader("a</wsse:Username><x>", "p", "t", "n", PasswordForm::kDigest);
    EXPECT_NE(header.find("a&lt;/wsse:Username&gt;&lt;x&gt;"), std::string::npos);
    // The scope's & and < > are escaped, and the rest of the body is matched exactly.
    const std::string scopes = SetScopesBody({"onvif://www.onvif.org/name/A&B<c>"});
    EXPECT_EQ(scopes,
              "<tds:SetScopes><tds:Scopes>onvif://www.onvif.org/name/A&amp;B&lt;c&gt;"
              "</tds:Scopes></tds:SetScopes>");
    // What we send reads back with the same reader's rules.
    const std::string body = SetNetworkInterfacesBody("eth0&", false, "10.77.2.9", 24);
    // The interface token is escaped like any other text of ours.
    EXPECT_NE(body.find("<tds:InterfaceToken>eth0&amp;</tds:InterfaceToken>"), std::string::npos);
    // With DHCP false, the Manual block with address and prefix 24 comes right before the DHCP
    // element, the same order the reader's interface document uses.
    EXPECT_NE(body.find("<tt:PrefixLength>24</tt:PrefixLength></tt:Manual><tt:DHCP>false"),
              std::string::npos);
}

}  // namespace
