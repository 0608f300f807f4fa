// The WS-Discovery reader: the messages ONVIF devices send, in the prefixes and forms they use,
// and hostile documents that must be refused without harm.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "onvif/onvif_probe.h"
#include "onvif/onvif_reader.h"
#include "tests/onvif/onvif_samples.h"

namespace {

using onvif_samples::Announcement;
using onvif_samples::ProbeMatches;

// Passes the text with its explicit size as a span, so the reader needs no terminating zero and
// sees any embedded zero byte as part of the document.
std::optional<DiscoveryMessage> Read(const std::string& text) {
    return ReadDiscoveryMessage(std::span(text.data(), text.size()));
}

// The expected reading of one sample: `host` and `port` come from the first IPv4 XAddr and stay
// empty and 0 when there is none, while `xaddrs` keeps every address in its written order.
struct Sample {
    const char* what;
    std::string xml;
    DiscoveryKind kind;
    std::string endpoint;
    std::vector<std::string> xaddrs;
    std::string host;
    std::uint16_t port;
    std::string name;
    std::string hardware;
    std::string location;
    std::uint32_t metadataVersion;
};

// One endpoint shared by every sample, so each case differs only in the part it tests.
const std::string kUuid = "urn:uuid:1419d68a-1dd2-11b2-a105-010203040506";

// Each case is built by the sample helpers or written out by hand. Helper-built probe matches read
// with metadata version 1 and announcements with 2, and both Hello and Bye read with the name
// Gate. The hand-written one has no version and reads 0.
std::vector<Sample> Samples() {
    return {
        {"usual prefixes, several scopes",
         ProbeMatches(
             "urn:uuid:probe", kUuid, "http://10.77.1.5/onvif/device_service",
             "onvif://www.onvif.org/type/video_encoder onvif://www.onvif.org/name/Hall "
             "onvif://www.onvif.org/hardware/IPC-22 onvif://www.onvif.org/location/country/"),
         DiscoveryKind::kProbeMatches,
         kUuid,
         {"http://10.77.1.5/onvif/device_service"},
         "10.77.1.5",
         80,
         "Hall",
         "IPC-22",
         "country/",
         1},
        {"several XAddrs, IPv6 and a name first: the first IPv4 one gives host and port",
         ProbeMatches("urn:uuid:probe", kUuid,
                      "http://[fe80::1]:8080/onvif/device_service http://cam.local/onvif "
                      "http://10.77.1.6:8080/onvif/device_service https://10.77.1.7/onvif",
                      "onvif://www.onvif.org/name/Yard"),
         DiscoveryKind::kProbeMatches,
         kUuid,
         {"http://[fe80::1]:8080/onvif/device_service", "http://cam.local/onvif",
          "http://10.77.1.6:8080/onvif/device_service", "https://10.77.1.7/onvif"},
         "10.77.1.6",
         8080,
         "Yard",
         "",
         "",
         1},
        {"IPv6 only: kept in the list, no address",
         ProbeMatches("urn:uuid:probe", kUuid, "http://[2001:db8::5]/onvif/device_service", ""),
         DiscoveryKind::kProbeMatches,
         kUuid,
         {"http://[2001:db8::5]/onvif/device_service"},
         "",
         0,
         "",
         "",
         "",
         1},
        {"percent-encoded UTF-8 name, bad encoding in hardware",
         ProbeMatches("urn:uuid:probe", kUuid, "http://10.77.1.8/onvif",
                      "onvif://www.onvif.org/name/Caf%C3%A9%20%E5%A4%A7%E9%97%A8 "
                      "onvif://www.onvif.org/hardware/%FF%FE onvif://www.onvif.org/location/%0A"),
         DiscoveryKind::kProbeMatches,
         kUuid,
         {"http://10.77.1.8/onvif"},
         "10.77.1.8",
         80,
         "Café 大门",
         "",
         "",
         1},
        {"missing scopes and XAddrs elements",
         R"(<Envelope xmlns="http://www.w3.org/2003/05/soap-envelope"><Header><RelatesTo xmlns="http://www.w3.org/2005/08/addressing">urn:uuid:probe</RelatesTo></Header><Body><ProbeMatches xmlns="http://schemas.xmlsoap.org/ws/2005/04/discovery"><ProbeMatch><EndpointReference xmlns="http://www.w3.org/2005/08/addressing"><Address>)" +
             kUuid + "</Address></EndpointReference></ProbeMatch></ProbeMatches></Body></Envelope>",
         DiscoveryKind::kProbeMatches,
         kUuid,
         {},
         "",
         0,
         "",
         "",
         "",
         0},
        {"Hello with other prefixes",
         Announcement("Hello", kUuid, "http://10.77.1.9:81/onvif/device_service"),
         DiscoveryKind::kHello,
         kUuid,
         {"http://10.77.1.9:81/onvif/device_service"},
         "10.77.1.9",
         81,
         "Gate",
         "",
         "",
         2},
        {"Bye",
         Announcement("Bye", kUuid, ""),
         DiscoveryKind::kBye,
         kUuid,
         {},
         "",
         0,
         "Gate",
         "",
         "",
         2},
    };
}

// Every sample must carry exactly one device, so a miscount fails before its fields are compared.
TEST(OnvifReader, ReadsTheMessagesDevicesSend) {
    for (const Sample& sample : Samples()) {
        SCOPED_TRACE(sample.what);
        const auto message = Read(sample.xml);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->kind, sample.kind);
        ASSERT_EQ(message->devices.size(), 1u);
        const OnvifDevice& device = message->devices[0];
        EXPECT_EQ(device.endpoint, sample.endpoint);
        EXPECT_EQ(device.xaddrs, sample.xaddrs);
        EXPECT_EQ(device.host, sample.host);
        EXPECT_EQ(device.port, sample.port);
        EXPECT_EQ(device.name, sample.name);
        EXPECT_EQ(device.hardware, sample.hardware);
        EXPECT_EQ(device.location, sample.location);
        EXPECT_EQ(device.metadataVersion, sample.metadataVersion);
    }
}

// Copies the single ProbeMatch element, renames its endpoint and inserts the copy before the
// closing tag, giving a document with two matches. Both must be kept in order, along with the
// RelatesTo of the probe they answer.
TEST(OnvifReader, KeepsTheProbeItAnswersAndEveryMatch) {
    std::string two = ProbeMatches("urn:uuid:probe-7", kUuid, "http://10.77.1.5/", "");
    const std::string match = two.substr(
        two.find("<d:ProbeMatch>"), two.find("</d:ProbeMatches>") - two.find("<d:ProbeMatch>"));
    std::string second = match;
    second.replace(second.find(kUuid), kUuid.size(), "urn:uuid:second");
    two.insert(two.find("</d:ProbeMatches>"), second);
    const auto message = Read(two);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->relatesTo, "urn:uuid:probe-7");
    ASSERT_EQ(message->devices.size(), 2u);
    EXPECT_EQ(message->devices[1].endpoint, "urn:uuid:second");
}

// Our own Probe must read back as a Probe with the same message id and both types. A second call
// to NewMessageId must give a different id.
TEST(OnvifReader, ReadsOurOwnProbe) {
    const std::string id = NewMessageId();
    const auto message = Read(ProbeText(id));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->kind, DiscoveryKind::kProbe);
    EXPECT_EQ(message->messageId, id);
    EXPECT_EQ(message->probeTypes, (std::vector<std::string>{"NetworkVideoTransmitter", "Device"}));
    EXPECT_NE(NewMessageId(), id);
}

// Names in the right place but the wrong namespace are not the elements meant.
TEST(OnvifReader, MatchesNamespacesByUriNotByPrefix) {
    // Replaces the 17 characters of the date and path in the discovery namespace URI. The prefix d
    // is kept, but its URI changes, and the document must be refused.
    std::string wrong = ProbeMatches("urn:uuid:probe", kUuid, "http://10.77.1.5/", "");
    wrong.replace(wrong.find("2005/04/discovery\""), 17, "2099/01/discovery");
    EXPECT_FALSE(Read(wrong));
    std::string unbound = ProbeMatches("urn:uuid:probe", kUuid, "http://10.77.1.5/", "");
    // Replaces the four characters " xml" with " xmlns:x", which turns the declaration into one
    // that binds no d, so every d-prefixed element is unbound.
    unbound.replace(unbound.find(" xmlns:d="), 4, " xmlns:x");
    EXPECT_FALSE(Read(unbound));
}

// Concatenates text the given number of times. A count of 0 gives an empty string.
std::string Repeat(const std::string& text, std::size_t times) {
    std::string all;
    for (std::size_t i = 0; i < times; ++i) all += text;
    return all;
}

// Each hostile document is built from a valid probe match, or from its envelope head, so only the
// hostile part makes it fail.
TEST(OnvifReader, RefusesHostileAndBrokenDocuments) {
    const std::string good = ProbeMatches("urn:uuid:probe", kUuid, "http://10.77.1.5/", "");
    const std::string envelopeStart = good.substr(0, good.find("<SOAP-ENV:Body>"));
    const std::string laughs = R"(<?xml version="1.0"?>
<!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol1 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
<!ENTITY lol2 "&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;">
<!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">]>
)";
    // Pairs each document with a label, which SCOPED_TRACE prints when its check fails.
    const struct {
        const char* what;
        std::string xml;
    } hostile[] = {
        {"billion laughs", laughs + good.substr(good.find("<SOAP-ENV:Envelope"))},
        {"external entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE e [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n" +
             good.substr(good.find("<SOAP-ENV:Envelope"))},
        {"a DOCTYPE without entities",
         "<!DOCTYPE Envelope>" + good.substr(good.find("<SOAP-ENV:Envelope"))},
        {"deep", envelopeStart + "<SOAP-ENV:Body>" + Repeat("<a>", 5000) + Repeat("</a>", 5000) +
                     "</SOAP-ENV:Body></SOAP-ENV:Envelope>"},
        {"many elements", envelopeStart + "<SOAP-ENV:Body>" + Repeat("<a/>", 2000) +
                              "</SOAP-ENV:Body></SOAP-ENV:Envelope>"},
        {"larger than a datagram", good + Repeat(" ", kOnvifMaxDatagram)},
        {"truncated", good.substr(0, good.size() / 2)},
        {"too many XAddrs",
         ProbeMatches("urn:uuid:probe", kUuid, Repeat("http://10.0.0.1/ ", 17), "")},
        {"a scope too long",
         ProbeMatches("urn:uuid:probe", kUuid, "http://10.77.1.5/",
                      "onvif://www.onvif.org/name/" + Repeat("x", kOnvifMaxField))},
        {"no endpoint", Announcement("Hello", "", "http://10.77.1.5/")},
        {"a control character in the endpoint", Announcement("Hello", "urn:&#1;x", "")},
        {"DEL in the endpoint", Announcement("Hello", "urn:&#127;x", "")},
        {"a C1 control in the endpoint", Announcement("Hello", "urn:&#x85;x", "")},
        {"a zero character in the endpoint", Announcement("Hello", "urn:uuid:cam-1&#0;forged", "")},
        {"a zero character written in hex", Announcement("Hello", "urn:uuid:cam-1&#x000;", "")},
        {"a zero character in the XAddrs",
         ProbeMatches("urn:uuid:probe", kUuid, "http://10.77.1.5/&#0; http://10.77.1.6/", "")},
        {"a raw zero byte", Announcement("Hello", std::string("urn:uuid:a\0b", 12), "")},
        {"invalid UTF-8 in the endpoint", Announcement("Hello", "urn:\xC3(", "")},
        {"not SOAP", "<Envelope><Body/></Envelope>"},
        {"empty", ""},
    };
    // Each of these must read as no message at all, not as a message with empty or partial fields.
    for (const auto& sample : hostile) {
        SCOPED_TRACE(sample.what);
        EXPECT_FALSE(Read(sample.xml));
    }
    // A field is its whole text: a comment or CDATA section in the middle hides nothing.
    for (const std::string& endpoint : {std::string("urn:uuid:cam-1<!--x-->forged"),
                                        std::string("urn:uuid:cam-1<![CDATA[forged]]>")}) {
        // The comment and the CDATA section both yield a field of the joined text around and
        // inside them. The CDATA content is kept and the comment is dropped, so both endpoints
        // read as the same string.
        const auto whole = Read(Announcement("Hello", endpoint, "http://10.77.1.5/"));
        ASSERT_TRUE(whole) << endpoint;
        EXPECT_EQ(whole->devices[0].endpoint, "urn:uuid:cam-1forged");
    }
    // A reference to a character that is no control reads as that character.
    const auto referenced = Read(Announcement("Hello", "urn:uuid:a&#0101;", ""));
    ASSERT_TRUE(referenced);
    EXPECT_EQ(referenced->devices[0].endpoint, "urn:uuid:ae");
    // pugixml itself declares no entity from a DOCTYPE: a reference stays as it was written.
    pugi::xml_document document;
    const std::string plain = laughs + "<root>&lol3;</root>";
    ASSERT_TRUE(document.load_string(plain.c_str(), pugi::parse_full));
    EXPECT_STREQ(document.child("root").child_value(), "&lol3;");
    // An undeclared entity stays as it was written: nothing expands.
    for (const std::string& endpoint : {std::string("urn:&amp;lol9;"), std::string("urn:&lol9;")}) {
        const auto kept = Read(Announcement("Hello", endpoint, ""));
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->devices[0].endpoint, "urn:&lol9;");
    }
}

}  // namespace
