// The ONVIF devices heard (Hello, ProbeMatches, Bye) and the one list they make with our
// cameras: joined by address or by the MAC the neighbour table gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text_field.h"
#include "discovery/onvif_merge.h"
#include "net/neighbour_table.h"
#include "onvif/onvif_devices.h"
#include "onvif/onvif_reader.h"

namespace {

// A device as a parsed message would give it: port 80, a device_service XAddr only when host is
// set, and the NetworkVideoTransmitter type.
OnvifDevice Device(const std::string& endpoint, const std::string& host,
                   std::uint32_t version = 1) {
    OnvifDevice device;
    device.endpoint = endpoint;
    device.host = host;
    device.port = 80;
    if (!host.empty()) device.xaddrs = {"http://" + host + "/onvif/device_service"};
    device.metadataVersion = version;
    device.types = {"{http://www.onvif.org/ver10/network/wsdl}NetworkVideoTransmitter"};
    return device;
}

// A Hello with `types` (prefixes wsdp, pub, prn, dn and tds declared) and `xaddrs`.
std::string HelloOfType(const std::string& types, const std::string& xaddrs) {
    // Builds a Hello for endpoint urn:uuid:x; the Types element is left out entirely when types is
    // empty.
    return R"(<e:Envelope xmlns:e="http://www.w3.org/2003/05/soap-envelope" xmlns:w="http://schemas.xmlsoap.org/ws/2004/08/addressing" xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery" xmlns:wsdp="http://schemas.xmlsoap.org/ws/2006/02/devprof" xmlns:pub="http://schemas.microsoft.com/windows/pub/2005/07" xmlns:prn="http://schemas.microsoft.com/windows/2006/08/wdp/print" xmlns:dn="http://www.onvif.org/ver10/network/wsdl" xmlns:tds="http://www.onvif.org/ver10/device/wsdl"><e:Header><w:MessageID>urn:uuid:m</w:MessageID><w:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/Hello</w:Action></e:Header><e:Body><d:Hello><w:EndpointReference><w:Address>urn:uuid:x</w:Address></w:EndpointReference>)" +
           (types.empty() ? "" : "<d:Types>" + types + "</d:Types>") + "<d:XAddrs>" + xaddrs +
           "</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion></d:Hello></e:Body></e:Envelope>";
}

// A message of the given kind that carries the given devices.
DiscoveryMessage Message(DiscoveryKind kind, std::vector<OnvifDevice> devices) {
    DiscoveryMessage message;
    message.kind = kind;
    message.devices = std::move(devices);
    return message;
}

TEST(OnvifDeviceSet, HelloAndMatchesAddOnceByEndpointByeRemoves) {
    OnvifDeviceSet set;
    // A new endpoint changes the set.
    EXPECT_TRUE(set.Apply(Message(DiscoveryKind::kHello, {Device("urn:a", "10.0.0.1")})));
    // urn:a at the same version is a repeat, yet the call reports a change because urn:b is new.
    EXPECT_TRUE(set.Apply(Message(DiscoveryKind::kProbeMatches,
                                  {Device("urn:a", "10.0.0.1"), Device("urn:b", "10.0.0.2")})));
    ASSERT_EQ(set.Devices().size(), 2u);
    // A newer description replaces the old one; an older one or a repeat changes nothing.
    EXPECT_TRUE(set.Apply(Message(DiscoveryKind::kHello, {Device("urn:a", "10.0.0.9", 3)})));
    // Version 2 is older than the version 3 already held.
    EXPECT_FALSE(set.Apply(Message(DiscoveryKind::kHello, {Device("urn:a", "10.0.0.1", 2)})));
    // The same version again changes nothing.
    EXPECT_FALSE(set.Apply(Message(DiscoveryKind::kHello, {Device("urn:a", "10.0.0.9", 3)})));
    EXPECT_EQ(set.Devices()[0].host, "10.0.0.9");
    // A Hello without XAddrs keeps the address known.
    EXPECT_TRUE(set.Apply(Message(DiscoveryKind::kHello, {Device("urn:a", "", 4)})));
    EXPECT_EQ(set.Devices()[0].host, "10.0.0.9");
    // A Bye removes by endpoint; a second Bye finds nothing to remove.
    EXPECT_TRUE(set.Apply(Message(DiscoveryKind::kBye, {Device("urn:a", "")})));
    EXPECT_FALSE(set.Apply(Message(DiscoveryKind::kBye, {Device("urn:a", "")})));
    ASSERT_EQ(set.Devices().size(), 1u);
    EXPECT_EQ(set.Devices()[0].endpoint, "urn:b");
    // A Probe adds no device.
    EXPECT_FALSE(set.Apply(Message(DiscoveryKind::kProbe, {Device("urn:c", "10.0.0.3")})));
}

// The ProbeMatches of a probe sent before a device's Bye may be read after it (another socket):
// for a while after the Bye they do not bring the device back; its Hello does at once.
TEST(OnvifDeviceSet, AnswersReadJustAfterAByeDoNotBringTheDeviceBack) {
    using std::chrono::milliseconds;
    // A default time point; only the differences from t0 matter to the set.
    const OnvifDeviceSet::Clock::time_point t0{};
    const auto matches = [](const char* endpoint) {
        return Message(DiscoveryKind::kProbeMatches, {Device(endpoint, "10.0.0.1")});
    };
    OnvifDeviceSet set;
    EXPECT_TRUE(set.Apply(matches("urn:a"), t0));
    EXPECT_TRUE(set.Apply(Message(DiscoveryKind::kBye, {Device("urn:a", "")}), t0));
    // 50 ms after the Bye, still within the hold.
    EXPECT_FALSE(set.Apply(matches("urn:a"), t0 + milliseconds(50)));
    EXPECT_TRUE(set.Devices().empty());
    // Exactly kByeHolds after the Bye the hold is over, and the matches count.
    EXPECT_TRUE(set.Apply(matches("urn:a"), t0 + OnvifDeviceSet::kByeHolds));  // up again
    EXPECT_TRUE(
        set.Apply(Message(DiscoveryKind::kBye, {Device("urn:a", "")}), t0 + milliseconds(3000)));
    // A Hello 10 ms after the Bye at 3000 ms brings the device back at once, even within the hold.
    EXPECT_TRUE(set.Apply(Message(DiscoveryKind::kHello, {Device("urn:a", "10.0.0.1")}),
                          t0 + milliseconds(3010)));
    // The device is back: its answers count again at once.
    EXPECT_TRUE(set.Apply(Message(DiscoveryKind::kProbeMatches, {Device("urn:a", "10.0.0.2", 2)}),
                          t0 + milliseconds(3020)));
    // The matches at 3020 ms, only 20 ms after the Bye, were taken as version 2 because the Hello
    // ended the hold; there is still one device.
    EXPECT_EQ(set.Devices().size(), 1u);
}

TEST(OnvifDeviceSet, KeepsAtMostItsLimit) {
    OnvifDeviceSet set;
    // kMaxDevices + 1 Hellos with distinct endpoints and no host.
    for (std::size_t i = 0; i <= OnvifDeviceSet::kMaxDevices; ++i)
        set.Apply(Message(DiscoveryKind::kHello, {Device("urn:" + std::to_string(i), "")}));
    // The set stops at its limit.
    EXPECT_EQ(set.Devices().size(), OnvifDeviceSet::kMaxDevices);
}

DeviceRecord Camera(const char* ip, const char* mac) {
    // Zero-initialized so that the fixed text fields start empty before the copies.
    DeviceRecord record{};
    CopyToField(record.ip, ip);
    CopyToField(record.mac, mac);
    return record;
}

TEST(OnvifMerge, OneRowPerDeviceJoinedByAddressOrMac) {
    const DeviceRecord hall = Camera("10.77.1.1", "02:0C:00:00:00:01");
    const DeviceRecord yard = Camera("10.77.1.2", "02:0C:00:00:00:02");
    const DeviceRecord gate = Camera("10.77.1.3", "02:0C:00:00:00:03");
    const std::vector<OnvifDevice> onvif = {
        Device("urn:only", "10.77.2.1"),
        Device("urn:hall", "10.77.1.1"),
        // The yard camera's ONVIF side answers at a second address with the same MAC.
        Device("urn:yard", "10.77.9.2"),
        Device("urn:ipv6", ""),
        // A second device at the hall's address: the hall has its ONVIF match already.
        Device("urn:hall2", "10.77.1.1"),
    };
    // The neighbour MACs are lower case and the cameras' upper case, yet the joins below still
    // happen, so case does not decide a match.
    const NeighbourTable neighbours = {{"10.77.9.2", "02:0c:00:00:00:02"},
                                       {"10.77.2.1", "02:0c:00:00:00:03"}};
    // Rows come as the cameras in their order, then the ONVIF devices no camera took, in list
    // order.
    const auto rows = MergeDevices({&hall, &yard, &gate}, onvif, neighbours);
    ASSERT_EQ(rows.size(), 5u);
    const auto expect = [&](std::size_t i, DeviceSource source, int camera, int device) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].source, source);
        EXPECT_EQ(rows[i].camera, camera);
        EXPECT_EQ(rows[i].onvif, device);
    };
    // The hall joins urn:hall through its address 10.77.1.1.
    expect(0, DeviceSource::kBoth, 0, 1);
    expect(1, DeviceSource::kBoth, 1, 2);
    // The gate's MAC belongs to the ONVIF-only device's address: the same device.
    expect(2, DeviceSource::kBoth, 2, 0);
    // urn:ipv6 has no host and joins nothing.
    expect(3, DeviceSource::kOnvif, -1, 3);
    // urn:hall2 shares the hall's address, but the hall is already joined, so it stands alone.
    expect(4, DeviceSource::kOnvif, -1, 4);
    EXPECT_STREQ(SourceName(rows[0].source), "both");
    EXPECT_STREQ(SourceName(rows[3].source), "onvif");
    EXPECT_STREQ(SourceName(DeviceSource::kVeskor), "veskor");

    // Without the neighbour table only addresses join.
    const auto byAddress = MergeDevices({&hall, &yard}, onvif, {});
    // Without the table only the hall joins: 2 camera rows plus the 4 devices left (only, yard,
    // ipv6, hall2) make 6.
    ASSERT_EQ(byAddress.size(), 6u);
    EXPECT_EQ(byAddress[0].source, DeviceSource::kBoth);
    // The yard, with no ONVIF match, is a camera-only row.
    EXPECT_EQ(byAddress[1].source, DeviceSource::kVeskor);
}

TEST(OnvifNeighbours, ReadsCompleteEntriesOfTheArpTable) {
    // The header line and lines that do not read as a table row are skipped.
    const auto table = ParseArpTable(
        "IP address       HW type     Flags       HW address            Mask     Device\n"
        "10.77.1.1        0x1         0x2         02:0c:00:00:00:01     *        eth0\n"
        "10.77.1.2        0x1         0x0         00:00:00:00:00:00     *        eth0\n"
        "10.77.1.3        0x1         0x6         02:0C:00:00:00:03     *        eth0\n"
        "garbage\n"
        "10.77.1.4        0x1         0xZ         02:0c:00:00:00:04     *        eth0\n"
        "not.an.ip        0x1         0x2         02:0c:00:00:00:05     *        eth0\n");
    // Kept are the rows with flags 0x2 and 0x6, their MACs in lower case; dropped are flags 0x0,
    // the garbage line, flags 0xZ and the row whose address is no IP.
    EXPECT_EQ(table, (NeighbourTable{{"10.77.1.1", "02:0c:00:00:00:01"},
                                     {"10.77.1.3", "02:0c:00:00:00:03"}}));
    // Hyphens become colons and letters become lower case.
    EXPECT_EQ(NormalMac("02-0C-00-00-00-0A"), "02:0c:00:00:00:0a");
    // Five groups are not a MAC.
    EXPECT_EQ(NormalMac("02:0c:00:00:00"), "");
    // g is not a hex digit.
    EXPECT_EQ(NormalMac("02:0c:00:00:00:0g"), "");
}

// The NetworkVideoTransmitter type counts only in the ONVIF network namespace, not by its local
// name, and tds:Device counts only with an ONVIF path in its XAddrs.
TEST(OnvifDeviceSet, ListsNetworkVideoDevicesOnly) {
    const struct {
        const char* what;
        std::string types;
        std::string xaddrs;
        bool listed;
    } hellos[] = {
        {"a host announcing itself for browsing (wsdd)", "wsdp:Device pub:Computer", "", false},
        {"the same with an address", "wsdp:Device pub:Computer",
         "http://10.0.0.5:5357/6a1f4b7e-0000-0000-0000-000000000000/", false},
        {"a printer", "wsdp:Device prn:PrintDeviceType", "http://10.0.0.6:3911/", false},
        {"no Types", "", "http://10.0.0.7/onvif/device_service", false},
        {"a network video transmitter", "dn:NetworkVideoTransmitter", "http://10.0.0.8/x", true},
        {"an ONVIF Device with an ONVIF path", "tds:Device", "http://10.0.0.9/onvif/device_service",
         true},
        {"an ONVIF Device without one", "tds:Device", "http://10.0.0.10/device", false},
        {"NetworkVideoTransmitter in another namespace", "wsdp:NetworkVideoTransmitter",
         "http://10.0.0.11/onvif/device_service", false},
    };
    for (const auto& hello : hellos) {
        SCOPED_TRACE(hello.what);
        const std::string text = HelloOfType(hello.types, hello.xaddrs);
        const auto message = ReadDiscoveryMessage(std::span(text.data(), text.size()));
        ASSERT_TRUE(message);
        // A fresh set for each case, so one case's device cannot affect the next.
        OnvifDeviceSet set;
        // Apply reports true exactly when the Hello put the device in the set.
        EXPECT_EQ(set.Apply(*message), hello.listed);
        EXPECT_EQ(set.Devices().size(), hello.listed ? 1u : 0u);
    }
}

}  // namespace
