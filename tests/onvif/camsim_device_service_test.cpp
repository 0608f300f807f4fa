// camsim's ONVIF device service: raw SOAP requests as clients send them, the answers' shapes,
// what each set changes on the camera, the account checks and the faults devices send.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/sha.h>
#include <sys/socket.h>
#include <unistd.h>
#include <pugixml.hpp>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "camera_control.h"
#include "digest_auth.h"
#include "lab_env.h"
#include "onvif_device_service.h"
#include "tests/onvif/onvif_sim_camera.h"
#include "web_server.h"

using namespace camsim;
using namespace std::chrono_literals;

namespace {

// Namespaces of the WS-Security header and its utility part, bound to the token's wsse and wsu
// prefixes.
constexpr const char* kWsse =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr const char* kWsu =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
// The time every Send passes as the device's now, so token ages are measured against it rather
// than the real clock.
const DeviceTime kNow = std::chrono::sys_days(std::chrono::year(2026) / 12 / 13) + 17h + 30min;

// Writes the time as UTC with a Z suffix in the form year-month-dayThh:mm:ss; kNow, 17 hours and
// 30 minutes into its day, gives text ending in T17:30:00Z.
std::string XsTime(DeviceTime time) {
    const auto days = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date(days);
    const std::chrono::hh_mm_ss clock(time - days);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

// The security header of a client: a UsernameToken with the password digest.
std::string Token(const std::string& password, const std::string& nonce, DeviceTime created,
                  const std::string& user = "admin") {
    // The digest covers the exact Created text sent below, so both come from createdText.
    const std::string createdText = XsTime(created);
    const std::string input = nonce + createdText + password;
    unsigned char digest[SHA_DIGEST_LENGTH];
    // SHA-1 over nonce, created text and password in that order; it is sent in base64, next to the
    // base64 of the raw nonce.
    SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
    // mustUnderstand is set on the header, so the service has to process the security header
    // rather than skip it.
    return std::string("<wsse:Security xmlns:wsse=\"") + kWsse + "\" xmlns:wsu=\"" + kWsu +
           "\" s:mustUnderstand=\"1\"><wsse:UsernameToken><wsse:Username>" + user +
           "</wsse:Username><wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">" +
           labtest::Base64Encode(std::string(reinterpret_cast<char*>(digest), sizeof digest)) +
           "</wsse:Password><wsse:Nonce>" + labtest::Base64Encode(nonce) +
           "</wsse:Nonce><wsu:Created>" + createdText +
           "</wsu:Created></wsse:UsernameToken>"
           "</wsse:Security>";
}

// A SOAP 1.2 envelope that declares the tds and tt prefixes test bodies use; the header is empty
// unless one is given.
std::string Soap(const std::string& body, const std::string& header = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope "
           "xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
           "xmlns:tt=\"http://www.onvif.org/ver10/schema\"><s:Header>" +
           header + "</s:Header><s:Body>" + body + "</s:Body></s:Envelope>";
}

class DeviceService : public ::testing::Test {
protected:
    DeviceService()
        : cameras_(MakeCameras()),
          web_(cameras_, behaviour_),
          control_(cameras_, web_, nullptr, DhcpPool{0x0a00c801, 0x0a00c802, "255.255.0.0", ""}) {}

    static std::vector<SimCamera> MakeCameras() {
        const SimCamera camera = OnvifOnlySimCamera("Café 1", 18080);
        SimCamera other = camera;
        other.settings.id = "OV2";
        other.settings.ip = "10.0.0.6";
        return {camera, other};
    }

    // Headers already in request are kept while method, target and version are overwritten; the
    // reply is for camera 0 at kNow.
    OnvifReply Send(const std::string& envelope, HttpRequest request = {}) {
        request.method = "POST";
        request.target = "/onvif/device_service";
        request.version = "HTTP/1.1";
        return AnswerOnvifRequest(request, envelope, cameras_, 0, control_, behaviour_, kNow);
    }

    // With a fresh token of the right account.
    OnvifReply Call(const std::string& body) {
        // Each call takes the next nonce, since a nonce seen before is refused; the password is
        // the fixture account's.
        return Send(Soap(body, Token("ruvok", "nonce-" + std::to_string(++nonces_), kNow)));
    }

    // Reads camera 0 anew on each call, so it shows the state after the latest request.
    CameraSettings Settings() { return cameras_.Get(0).settings; }

    // Order matters: members are built in declaration order, and web_ and control_ are built from
    // behaviour_ and cameras_.
    Behaviour behaviour_;
    CameraSet cameras_;
    WebServer web_;
    CameraControl control_;
    int nonces_ = 0;
};

// The status code sits at offsets 9 to 11 of a line such as "HTTP/1.1 200 OK".
int Status(const std::string& answer) {
    return std::stoi(answer.substr(9, 3));
}

// The body starts after the blank line that ends the headers.
std::string Body(const std::string& answer) {
    return answer.substr(answer.find("\r\n\r\n") + 4);
}

// The fault's code and subcodes, "env:Sender/ter:InvalidArgVal/...", read as a client reads them.
std::string FaultCodes(const std::string& answer) {
    pugi::xml_document document;
    const std::string body = Body(answer);
    if (!document.load_buffer(body.data(), body.size())) return "unreadable";
    // Names are matched with their prefixes, so the fault must use env for the envelope namespace
    // to be found.
    pugi::xml_node code =
        document.child("env:Envelope").child("env:Body").child("env:Fault").child("env:Code");
    std::string codes;
    // Walks from Code into each nested Subcode, joining their Values with slashes; with no Fault
    // the result is empty.
    for (; code; code = code.child("env:Subcode"))
        codes += (codes.empty() ? "" : "/") + std::string(code.child_value("env:Value"));
    return codes;
}

// Each Get must answer 200 with a SOAP content type and an element named after the operation plus
// Response. The camera's values must appear in the listed fragments.
TEST_F(DeviceService, GetsAnswerWithTheCamerasSettings) {
    const struct {
        const char* operation;
        std::vector<std::string> holds;
    } cases[] = {
        {"GetDeviceInformation",
         {"<tds:Manufacturer>CamSim</tds:Manufacturer>", "<tds:Model>CamSim-ONVIF</tds:Model>",
          "<tds:FirmwareVersion>V1.0.0</tds:FirmwareVersion>",
          "<tds:SerialNumber>SIMU-000001-CAMSM</tds:SerialNumber>"}},
        {"GetNetworkInterfaces",
         {"<tds:NetworkInterfaces token=\"eth0\"><tt:Enabled>true</tt:Enabled>",
          "<tt:HwAddress>02:0C:00:00:00:01</tt:HwAddress>",
          "<tt:IPv4><tt:Enabled>true</tt:Enabled><tt:Config><tt:Manual><tt:Address>127.0.0.5"
          "</tt:Address><tt:PrefixLength>24</tt:PrefixLength></tt:Manual><tt:DHCP>false"
          "</tt:DHCP></tt:Config></tt:IPv4>"}},
        {"GetNetworkDefaultGateway",
         {"<tds:NetworkGateway><tt:IPv4Address>127.0.0.1</tt:IPv4Address></tds:NetworkGateway>"}},
        {"GetNetworkProtocols",
         {"<tds:NetworkProtocols><tt:Name>HTTP</tt:Name><tt:Enabled>true</tt:Enabled>"
          "<tt:Port>18080</tt:Port></tds:NetworkProtocols>"}},
        {"GetHostname", {"<tt:FromDHCP>false</tt:FromDHCP><tt:Name>camsim-ov1</tt:Name>"}},
        {"GetScopes",
         {"<tt:ScopeDef>Fixed</tt:ScopeDef><tt:ScopeItem>onvif://www.onvif.org/hardware/"
          "CamSim-ONVIF</tt:ScopeItem>",
          "<tt:ScopeDef>Configurable</tt:ScopeDef><tt:ScopeItem>onvif://www.onvif.org/name/"
          "Caf%C3%A9%201</tt:ScopeItem>",
          "<tt:ScopeItem>onvif://www.onvif.org/location/lab</tt:ScopeItem>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        const OnvifReply reply = Call("<tds:" + std::string(c.operation) + "/>");
        EXPECT_EQ(Status(reply.answer), 200);
        EXPECT_NE(reply.answer.find("Content-Type: application/soap+xml"), std::string::npos);
        pugi::xml_document document;
        const std::string body = Body(reply.answer);
        ASSERT_TRUE(document.load_buffer(body.data(), body.size()));
        EXPECT_TRUE(document.child("env:Envelope")
                        .child("env:Body")
                        .child(("tds:" + std::string(c.operation) + "Response").c_str()));
        for (const std::string& part : c.holds)
            EXPECT_NE(body.find(part), std::string::npos) << part;
    }
}

TEST_F(DeviceService, TellsItsClockWithoutAccountAndTakesTokensByIt) {
    // An hour's offset on the camera's clock; Send itself still hands kNow to the service.
    behaviour_.onvifClockOffsetSeconds = 3600;
    const DeviceTime device = kNow + 1h;
    // Sent with no security header at all, since a client needs the camera's clock before it can
    // build a token.
    const OnvifReply time = Send(Soap("<tds:GetSystemDateAndTime/>"), {});
    ASSERT_EQ(Status(time.answer), 200);
    // The answer tells the time it was given as the device's.
    EXPECT_NE(time.answer.find("<tt:UTCDateTime><tt:Time><tt:Hour>17</tt:Hour><tt:Minute>30"),
              std::string::npos);
    EXPECT_NE(time.answer.find("<tt:Date><tt:Year>2026</tt:Year><tt:Month>12</tt:Month>"
                               "<tt:Day>13</tt:Day></tt:Date>"),
              std::string::npos);
    // A token made by the device's clock is taken; the clock itself is the machine's plus the
    // offset, and a token by the machine's clock alone is too old then.
    EXPECT_LT(std::chrono::abs(
                  OnvifDeviceClock(behaviour_) -
                  std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) - 1h),
              5s);
    const std::string info = "<tds:GetDeviceInformation/>";
    // Each call passes the device time as now and uses its own nonce, so only the Created time
    // decides the result.
    const auto at = [&](DeviceTime created, const char* nonce) {
        HttpRequest request;
        request.method = "POST";
        request.target = "/onvif/device_service";
        return Status(AnswerOnvifRequest(request, Soap(info, Token("ruvok", nonce, created)),
                                         cameras_, 0, control_, behaviour_, device)
                          .answer);
    };
    // Accepted at the device's now and 4 minutes before; refused at kNow, an hour behind, and 6
    // minutes ahead.
    EXPECT_EQ(at(device, "a"), 200);
    EXPECT_EQ(at(device - 4min, "b"), 200);
    EXPECT_EQ(at(kNow, "c"), 400);
    EXPECT_EQ(at(device + 6min, "d"), 400);
}

TEST_F(DeviceService, RefusesWrongReplayedAndMissingAccountsAsDevicesDo) {
    const std::string info = "<tds:GetDeviceInformation/>";
    // No account at all: 401 with a Digest challenge, and the fault in the body.
    const OnvifReply none = Send(Soap(info));
    EXPECT_EQ(Status(none.answer), 401);
    EXPECT_NE(none.answer.find("WWW-Authenticate: Digest realm=\"camsim\""), std::string::npos);
    EXPECT_EQ(FaultCodes(none.answer), "env:Sender/ter:NotAuthorized");

    // The cases share one fixture and run in order, so n1 is already spent when it comes again.
    // Plain-text passwords are taken, while a digest without nonce and Created is refused.
    const struct {
        const char* what;
        std::string header;
        int status;
    } cases[] = {
        {"right", Token("ruvok", "n1", kNow), 200},
        {"the same nonce again", Token("ruvok", "n1", kNow + 1s), 400},
        {"wrong password", Token("wrong", "n2", kNow), 400},
        {"wrong user", Token("ruvok", "n3", kNow, "root"), 400},
        {"created 6 minutes ago", Token("ruvok", "n4", kNow - 6min), 400},
        // A refused guess does not burn the nonce of a later right token.
        {"right after a wrong guess with its nonce", Token("ruvok", "n2", kNow), 200},
        {"the password as text",
         std::string("<wsse:Security xmlns:wsse=\"") + kWsse +
             "\"><wsse:UsernameToken><wsse:Username>admin</wsse:Username><wsse:Password "
             "Type=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-"
             "profile-1.0#PasswordText\">ruvok</wsse:Password></wsse:UsernameToken>"
             "</wsse:Security>",
         200},
        {"a digest without nonce and time",
         std::string("<wsse:Security xmlns:wsse=\"") + kWsse +
             "\"><wsse:UsernameToken><wsse:Username>admin</wsse:Username><wsse:Password "
             "Type=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-"
             "profile-1.0#PasswordDigest\">AAAA</wsse:Password></wsse:UsernameToken>"
             "</wsse:Security>",
         400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const OnvifReply reply = Send(Soap(info, c.header));
        EXPECT_EQ(Status(reply.answer), c.status);
        if (c.status != 200) {
            EXPECT_EQ(FaultCodes(reply.answer), "env:Sender/ter:NotAuthorized");
        }
    }
    // With nonce reuse allowed by the behaviour, n1 passes yet again.
    behaviour_.onvifNonceReuse = true;
    EXPECT_EQ(Status(Send(Soap(info, Token("ruvok", "n1", kNow))).answer), 200);
}

TEST_F(DeviceService, TakesHttpDigestInstead) {
    const std::string envelope = Soap("<tds:GetDeviceInformation/>");
    const OnvifReply challenge = Send(envelope);
    // The 7 skips the text nonce=" itself; the value runs up to the next quote.
    const size_t at = challenge.answer.find("nonce=\"") + 7;
    const std::string nonce = challenge.answer.substr(at, challenge.answer.find('"', at) - at);
    const auto digest = [&](const std::string& password, const std::string& useNonce) {
        // HA1 is over user, realm and password and HA2 over method and path. The response is over
        // HA1, nonce, count, client nonce, qop and HA2, all as MD5 hex.
        const std::string ha1 = DigestHex("MD5", "admin:camsim:" + password);
        const std::string ha2 = DigestHex("MD5", "POST:/onvif/device_service");
        HttpRequest request;
        request.headers.push_back(
            {"Authorization",
             "Digest username=\"admin\", realm=\"camsim\", nonce=\"" + useNonce +
                 "\", uri=\"/onvif/device_service\", qop=auth, nc=00000001, cnonce=\"c1\", "
                 "response=\"" +
                 DigestHex("MD5", ha1 + ":" + useNonce + ":00000001:c1:auth:" + ha2) + "\""});
        // Only the header is set here; Send fills in POST and the path, which must match the uri
        // and the method hashed into HA2.
        return Send(envelope, request);
    };
    EXPECT_EQ(Status(digest("ruvok", nonce).answer), 200);
    const OnvifReply wrong = digest("wrong", nonce);
    // A wrong password under a valid nonce gets 401 and the same NotAuthorized fault as a bad
    // token.
    EXPECT_EQ(Status(wrong.answer), 401);
    EXPECT_EQ(FaultCodes(wrong.answer), "env:Sender/ter:NotAuthorized");
    // Right, but for a nonce the camera never handed out: stale, with a fresh one.
    EXPECT_NE(digest("ruvok", "f00d").answer.find("stale=true"), std::string::npos);
}

TEST_F(DeviceService, SetsChangeTheCamera) {
    const OnvifReply address = Call(
        "<tds:SetNetworkInterfaces><tds:InterfaceToken>eth0</tds:InterfaceToken>"
        "<tds:NetworkInterface><tt:Enabled>true</tt:Enabled><tt:IPv4><tt:Enabled>true</tt:Enabled>"
        "<tt:Manual><tt:Address>10.0.0.9</tt:Address><tt:PrefixLength>16</tt:PrefixLength>"
        "</tt:Manual><tt:DHCP>false</tt:DHCP></tt:IPv4></tds:NetworkInterface>"
        "</tds:SetNetworkInterfaces>");
    EXPECT_EQ(Status(address.answer), 200);
    EXPECT_NE(address.answer.find("<tds:RebootNeeded>false</tds:RebootNeeded>"), std::string::npos);
    ASSERT_TRUE(address.followUp.network);
    EXPECT_EQ(address.followUp.network->ip, "10.0.0.9");
    EXPECT_EQ(address.followUp.network->mask, "255.255.0.0");
    EXPECT_FALSE(address.followUp.network->dhcp);
    EXPECT_EQ(Settings().ip, "127.0.0.5");  // not before the answer is sent

    // As onvif-util writes it: the parameters in the schema's namespace.
    const OnvifReply dhcp = Call(
        "<tds:SetNetworkInterfaces><tt:InterfaceToken>eth0</tt:InterfaceToken>"
        "<tt:NetworkInterface><tt:IPv4><tt:DHCP>true</tt:DHCP></tt:IPv4></tt:NetworkInterface>"
        "</tds:SetNetworkInterfaces>");
    ASSERT_TRUE(dhcp.followUp.network);
    EXPECT_TRUE(dhcp.followUp.network->dhcp);
    // Switching to DHCP takes the pool's first address.
    EXPECT_EQ(dhcp.followUp.network->ip, "10.0.200.1");

    // The gateway, unlike the address, is stored at once.
    EXPECT_EQ(Status(Call("<tds:SetNetworkDefaultGateway><tds:IPv4Address>127.0.0.254"
                          "</tds:IPv4Address></tds:SetNetworkDefaultGateway>")
                         .answer),
              200);
    EXPECT_EQ(Settings().gateway, "127.0.0.254");

    const OnvifReply port = Call(
        "<tds:SetNetworkProtocols><tds:NetworkProtocols><tt:Name>HTTP</tt:Name><tt:Enabled>"
        "true</tt:Enabled><tt:Port>18081</tt:Port></tds:NetworkProtocols><tds:NetworkProtocols>"
        "<tt:Name>RTSP</tt:Name><tt:Enabled>false</tt:Enabled><tt:Port>554</tt:Port>"
        "</tds:NetworkProtocols></tds:SetNetworkProtocols>");
    EXPECT_EQ(Status(port.answer), 200);
    // The HTTP entry's port becomes the follow-up port.
    EXPECT_EQ(port.followUp.port, 18081);

    EXPECT_EQ(Status(Call("<tds:SetScopes><tds:Scopes>onvif://www.onvif.org/name/Tor%20Nord"
                          "</tds:Scopes><tds:Scopes>onvif://www.onvif.org/location/gate"
                          "</tds:Scopes></tds:SetScopes>")
                         .answer),
              200);
    // The name scope is decoded into the camera name, Tor%20Nord into Tor Nord, and kept out of
    // the stored scope list.
    EXPECT_EQ(Settings().name, "Tor Nord");
    EXPECT_EQ(Settings().scopes, std::vector<std::string>{"onvif://www.onvif.org/location/gate"});
    EXPECT_EQ(Status(Call("<tds:AddScopes><tds:ScopeItem>onvif://www.onvif.org/name/Hof"
                          "</tds:ScopeItem><tds:ScopeItem>onvif://example/x</tds:ScopeItem>"
                          "</tds:AddScopes>")
                         .answer),
              200);
    // Adding a name scope replaces the name; the other item joins the list until the removal
    // below.
    EXPECT_EQ(Settings().name, "Hof");
    const OnvifReply removed = Call(
        "<tds:RemoveScopes><tds:ScopeItem>onvif://example/x</tds:ScopeItem></tds:RemoveScopes>");
    // The answer to RemoveScopes lists the items it removed.
    EXPECT_NE(removed.answer.find("<tds:ScopeItem>onvif://example/x</tds:ScopeItem>"),
              std::string::npos);
    EXPECT_EQ(Settings().scopes, std::vector<std::string>{"onvif://www.onvif.org/location/gate"});

    const OnvifReply reboot = Call("<tds:SystemReboot/>");
    EXPECT_NE(reboot.answer.find("<tds:Message>Rebooting in 3 seconds</tds:Message>"),
              std::string::npos);
    // The reboot, too, only comes back as a follow-up.
    EXPECT_TRUE(reboot.followUp.reboot);
}

TEST_F(DeviceService, ANewAddressCanWaitForTheReboot) {
    // With this behaviour an address set answers RebootNeeded true and holds the change back until
    // SystemReboot.
    behaviour_.onvifRebootNeeded = true;
    const OnvifReply set = Call(
        "<tds:SetNetworkInterfaces><tds:InterfaceToken>eth0</tds:InterfaceToken>"
        "<tds:NetworkInterface><tt:IPv4><tt:Manual><tt:Address>10.0.0.9</tt:Address>"
        "<tt:PrefixLength>16</tt:PrefixLength></tt:Manual><tt:DHCP>false</tt:DHCP></tt:IPv4>"
        "</tds:NetworkInterface></tds:SetNetworkInterfaces>");
    EXPECT_NE(set.answer.find("<tds:RebootNeeded>true</tds:RebootNeeded>"), std::string::npos);
    EXPECT_FALSE(set.followUp.network);
    const OnvifReply reboot = Call("<tds:SystemReboot/>");
    EXPECT_TRUE(reboot.followUp.reboot);
    ASSERT_TRUE(reboot.followUp.network);
    EXPECT_EQ(reboot.followUp.network->ip, "10.0.0.9");
    // Carried out once: a second reboot changes nothing.
    EXPECT_FALSE(Call("<tds:SystemReboot/>").followUp.network);
}

// The address moves in the lab (lab_onvif_device.sh); on loopback the port can.
TEST_F(DeviceService, TheFollowUpMovesTheWebPort) {
    std::string error;
    // The web port has to be listening before the follow-up can move it.
    ASSERT_TRUE(web_.Listen(0, "127.0.0.5", 18080, error)) << error;
    // No network change, port 18082, no reboot: only the port moves, and the settings record it.
    ApplyOnvifFollowUp(control_, 0, {std::nullopt, 18082, false});
    EXPECT_EQ(Settings().port, 18082);
}

TEST_F(DeviceService, BadValuesAndUnknownActionsGetTheFaultsDevicesSend) {
    // Wraps an IPv4 element in a SetNetworkInterfaces for the given interface token.
    const auto interface = [](const std::string& ipv4, const char* token = "eth0") {
        return std::string("<tds:SetNetworkInterfaces><tds:InterfaceToken>") + token +
               "</tds:InterfaceToken><tds:NetworkInterface><tt:IPv4>" + ipv4 +
               "</tt:IPv4></tds:NetworkInterface></tds:SetNetworkInterfaces>";
    };
    const auto manual = [&](const char* address, const char* prefix) {
        return interface(std::string("<tt:Manual><tt:Address>") + address +
                         "</tt:Address><tt:PrefixLength>" + prefix +
                         "</tt:PrefixLength></tt:Manual><tt:DHCP>false</tt:DHCP>");
    };
    const struct {
        const char* what;
        std::string body;
        std::string codes;
    } cases[] = {
        {"unknown action", "<tds:GetNTP/>", "env:Receiver/ter:ActionNotSupported"},
        {"another service",
         "<tev:GetEventProperties xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\"/>",
         "env:Receiver/ter:ActionNotSupported"},
        {"another profile",
         "<trt:GetProfile xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\"><trt:ProfileToken>"
         "p9</trt:ProfileToken></trt:GetProfile>",
         "env:Sender/ter:InvalidArgVal/ter:NoProfile"},
        {"not an address", manual("10.0.0.256", "24"),
         "env:Sender/ter:InvalidArgVal/ter:InvalidIPv4Address"},
        {"prefix 31", manual("10.0.0.1", "31"),
         "env:Sender/ter:InvalidArgVal/ter:InvalidIPv4Address"},
        {"network address", manual("10.0.0.0", "24"),
         "env:Sender/ter:InvalidArgVal/ter:InvalidIPv4Address"},
        {"another camera's address", manual("10.0.0.6", "24"),
         "env:Sender/ter:InvalidArgVal/ter:InvalidIPv4Address"},
        {"unknown interface", interface("<tt:DHCP>true</tt:DHCP>", "eth9"),
         "env:Sender/ter:InvalidArgVal/ter:InvalidNetworkInterface"},
        {"bad gateway",
         "<tds:SetNetworkDefaultGateway><tds:IPv4Address>gw</tds:IPv4Address>"
         "</tds:SetNetworkDefaultGateway>",
         "env:Sender/ter:InvalidArgVal/ter:InvalidGatewayAddress"},
        {"port 0",
         "<tds:SetNetworkProtocols><tds:NetworkProtocols><tt:Name>HTTP</tt:Name><tt:Enabled>true"
         "</tt:Enabled><tt:Port>0</tt:Port></tds:NetworkProtocols></tds:SetNetworkProtocols>",
         "env:Sender/ter:InvalidArgVal/ter:InvalidPort"},
        {"name with a control character",
         "<tds:SetScopes><tds:Scopes>onvif://www.onvif.org/name/a%01b</tds:Scopes></tds:SetScopes>",
         "env:Sender/ter:InvalidArgVal"},
        {"no name scope", "<tds:SetScopes><tds:Scopes>onvif://x/y</tds:Scopes></tds:SetScopes>",
         "env:Sender/ter:InvalidArgVal"},
        {"a fixed scope",
         "<tds:AddScopes><tds:ScopeItem>onvif://www.onvif.org/hardware/CamSim-ONVIF"
         "</tds:ScopeItem></tds:AddScopes>",
         "env:Sender/ter:OperationProhibited/ter:ScopeOverwrite"},
        {"removing a missing scope",
         "<tds:RemoveScopes><tds:ScopeItem>onvif://x/none</tds:ScopeItem></tds:RemoveScopes>",
         "env:Sender/ter:InvalidArgVal/ter:NoScope"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const OnvifReply reply = Call(c.body);
        EXPECT_EQ(FaultCodes(reply.answer), c.codes);
        // Sender faults go with HTTP 400 and Receiver faults with 500; no case may leave a
        // follow-up.
        EXPECT_EQ(Status(reply.answer), c.codes.starts_with("env:Sender") ? 400 : 500);
        EXPECT_FALSE(reply.followUp.network || reply.followUp.port || reply.followUp.reboot);
    }
    // After all the refused sets, the name and gateway are still the starting ones.
    EXPECT_EQ(Settings().name, "Café 1");
    EXPECT_EQ(Settings().gateway, "127.0.0.1");
}

TEST_F(DeviceService, RefusesHostileAndForeignDocuments) {
    const std::string info = "<tds:GetDeviceInformation/>";
    std::string deep;
    // Forty nested elements inside the operation, refused as not well formed.
    for (int i = 0; i < 40; ++i) deep = "<tt:x>" + deep + "</tt:x>";
    // DOCTYPE, depth, a zero character, non-XML, truncation at 120 bytes and size above
    // kMaxSoapBytes all give WellFormed. The SOAP 1.1 namespace and an unknown mustUnderstand
    // header give their own codes, with no subcode.
    const struct {
        const char* what;
        std::string envelope;
        std::string codes;
    } cases[] = {
        {"DOCTYPE", "<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY a \"aaaa\">]>" + Soap(info),
         "env:Sender/ter:WellFormed"},
        {"too deep", Soap("<tds:GetDeviceInformation>" + deep + "</tds:GetDeviceInformation>"),
         "env:Sender/ter:WellFormed"},
        {"a zero character", Soap("<tds:GetHostname>&#0;</tds:GetHostname>"),
         "env:Sender/ter:WellFormed"},
        {"not XML", "GET / HTTP/1.1", "env:Sender/ter:WellFormed"},
        {"truncated", Soap(info).substr(0, 120), "env:Sender/ter:WellFormed"},
        {"too large", Soap("<!--" + std::string(kMaxSoapBytes, 'x') + "-->" + info),
         "env:Sender/ter:WellFormed"},
        {"SOAP 1.1",
         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" + info +
             "</s:Body></s:Envelope>",
         "env:VersionMismatch"},
        {"a header it must understand",
         Soap(info, "<x:Thing xmlns:x=\"urn:x\" s:mustUnderstand=\"true\"/>"),
         "env:MustUnderstand"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FaultCodes(Send(c.envelope).answer), c.codes);
    }
}

// The web port's side of it: the body read by its length, the bounds, Expect: 100-continue.
TEST_F(DeviceService, TheWebPortReadsTheBodyByItsLength) {
    web_.SetControl(&control_);
    uint16_t port = 0;
    // Tries ports upward from a start between 20000 and 39999 taken from the process id until
    // Listen succeeds, so parallel runs tend to pick different ports.
    for (uint16_t candidate = 20000 + static_cast<uint16_t>(getpid() % 20000); !port; ++candidate) {
        std::string error;
        if (web_.Listen(0, "127.0.0.5", candidate, error)) port = candidate;
    }
    // Started only once a port is bound.
    web_.Start();
    // Sends the pieces one after another, each once the answer so far ends with `after`.
    const auto exchange = [&](std::vector<std::pair<std::string, std::string>> steps) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.5", &address.sin_addr);
        // The three-second receive timeout ends each wait when the server sends nothing more.
        timeval timeout{3, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        std::string answer;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            char buffer[4096];
            // An empty after is matched at once, so that step is sent without waiting.
            for (const auto& [text, after] : steps) {
                while (!answer.ends_with(after)) {
                    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                    // A closed connection or the timeout stops the wait, and the step is then sent
                    // anyway.
                    if (n <= 0) break;
                    answer.append(buffer, static_cast<size_t>(n));
                }
                // MSG_NOSIGNAL turns a send to a closed connection into an error return instead of
                // a SIGPIPE.
                send(fd, text.data(), text.size(), MSG_NOSIGNAL);
                // The pause gives the server time to read each piece before the next one.
                std::this_thread::sleep_for(20ms);
            }
            ssize_t n;
            // Reads what remains until the server closes or the timeout runs out.
            while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0)
                answer.append(buffer, static_cast<size_t>(n));
        }
        close(fd);
        return answer;
    };
    const std::string head = "POST /onvif/device_service HTTP/1.1\r\nHost: 127.0.0.5\r\n";
    const std::string body = Soap("<tds:GetSystemDateAndTime/>");
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";

    // Without Content-Length the body cannot be read by its length, so the answer is 411.
    EXPECT_TRUE(exchange({{head + "\r\n" + body, ""}}).starts_with("HTTP/1.1 411 "));
    // A declared length of 70000 is refused with 413 before any body is sent.
    EXPECT_TRUE(
        exchange({{head + "Content-Length: 70000\r\n\r\n", ""}}).starts_with("HTTP/1.1 413 "));
    // The body in two pieces, the second only after the camera said to go on.
    const std::string answer = exchange({{head + length + "Expect: 100-continue\r\n\r\n", ""},
                                         {body.substr(0, 100), "HTTP/1.1 100 Continue\r\n\r\n"},
                                         {body.substr(100), ""}});
    // The interim 100 answer must come first, before the final 200 on the same connection; the
    // first 100 body bytes go only once it has arrived.
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n")) << answer;
    EXPECT_NE(answer.find("<tds:GetSystemDateAndTimeResponse>"), std::string::npos);
}

}  // namespace
