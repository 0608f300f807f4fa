/*
 * Checks the device flags: ComputeDeviceFlags turns a device list and the PC's addresses into one
 * flag set per device, in list order. PcAddresses reads those addresses from an adapter table, and
 * DeviceFlagNames spells a flag set out. DeviceTable keeps the MAC addresses heard for each id and
 * uses them for the shared-id flag. A seeded random run checks that DeviceFlagTable, fed one
 * report at a time, always agrees with a full recomputation over a list built the same way.
 */
#include "discovery/device_flags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "discovery/device_table.h"
#include "net/address_text.h"
#include "tests/devicelist/record_fixture.h"

namespace {

// An empty mask string gives mask 0; both texts must parse, since the results are dereferenced.
PcAddress Pc(const char* address, const char* mask) {
    return {*ParseAddressText(address), mask[0] ? *ParseAddressText(mask) : 0};
}

// Defaults to a single MAC address and no DHCP; the fields go in the order id, ip, macs, dhcp.
ListedDevice Device(const char* id, const char* ip, std::vector<std::string> macs = {"m"},
                    bool dhcp = false) {
    return {id, ip, std::move(macs), dhcp};
}

// The PC: eth0 10.0.0.2/24, wlan0 192.168.1.20/24.
const std::vector<PcAddress> kPc = {Pc("10.0.0.2", "255.255.255.0"),
                                    Pc("192.168.1.20", "255.255.255.0")};

TEST(DeviceFlags, EachDeviceFromItsRecordTheOtherRecordsAndThePcsAdapters) {
    struct Case {
        const char* what;
        std::vector<ListedDevice> devices;
        std::vector<DeviceFlags> expected;
    };
    const Case cases[] = {
        {"same subnet, on either adapter",
         {Device("a", "10.0.0.5"), Device("b", "192.168.1.7")},
         {0, 0}},
        {"other subnet", {Device("a", "172.16.0.5")}, {kFlagOtherSubnet}},
        {"an address that does not parse, or none, lies in no subnet",
         {Device("a", "camera"), Device("b", ""), Device("c", "0.0.0.0"), Device("d", "0.0.0.0")},
         {kFlagOtherSubnet, kFlagOtherSubnet, kFlagOtherSubnet, kFlagOtherSubnet}},
        {"two ids on one address mark both; a third elsewhere stays clear",
         {Device("a", "10.0.0.5"), Device("b", "10.0.0.6"), Device("c", "10.0.0.5")},
         {kFlagAddressConflict, 0, kFlagAddressConflict}},
        {"a camera on one of the PC's own addresses",
         {Device("a", "192.168.1.20"), Device("b", "10.0.0.2")},
         {kFlagAddressConflict, kFlagAddressConflict}},
        {"shared id: two MAC addresses answered to it",
         {Device("a", "10.0.0.5", {"00:11:22:33:44:55", "00:11:22:33:44:66"}),
          Device("b", "10.0.0.6", {"00:11:22:33:44:55"})},
         {kFlagSharedId, 0}},
        {"dhcp", {Device("a", "10.0.0.5", {"m"}, true)}, {kFlagDhcp}},
        {"everything at once, in a foreign subnet",
         {Device("a", "172.16.0.9", {"m1", "m2"}, true), Device("b", "172.16.0.9")},
         {kFlagOtherSubnet | kFlagAddressConflict | kFlagSharedId | kFlagDhcp,
          kFlagOtherSubnet | kFlagAddressConflict}},
    };
    // The results are compared element by element, one flag set per device in the order given.
    for (const Case& c : cases) EXPECT_EQ(ComputeDeviceFlags(c.devices, kPc), c.expected) << c.what;
}

TEST(DeviceFlags, WithoutAdaptersEveryAddressIsForeign) {
    const std::vector<ListedDevice> devices = {Device("a", "10.0.0.5")};
    EXPECT_EQ(ComputeDeviceFlags(devices, {}), std::vector<DeviceFlags>{kFlagOtherSubnet});
    // A PC address without a mask is still the PC's own.
    const std::vector<PcAddress> noMask = {Pc("10.0.0.5", "")};
    EXPECT_EQ(ComputeDeviceFlags(devices, noMask),
              std::vector<DeviceFlags>{kFlagOtherSubnet | kFlagAddressConflict});
}

TEST(DeviceFlags, PcAddressesComeFromEveryFilledRowOfTheTable) {
    AdapterTable table{};
    CopyToField(table[0].addressBlock.address[0], "10.0.0.2");
    CopyToField(table[0].addressBlock.mask[0], "255.255.255.0");
    CopyToField(table[0].addressBlock.address[1], "10.1.0.2");
    CopyToField(table[0].addressBlock.mask[1], "255.255.0.0");
    table[0].addressCount = 2;
    CopyToField(table[3].addressBlock.address[0], "192.168.1.20");
    CopyToField(table[3].addressBlock.mask[0], "255.255.255.0");
    table[3].addressCount = 1;
    CopyToField(table[4].addressBlock.address[0], "172.16.0.1");  // a row past the count
    const auto pc = PcAddresses(table);
    ASSERT_EQ(pc.size(), 3u);
    EXPECT_EQ(pc[1].address, *ParseAddressText("10.1.0.2"));
    EXPECT_EQ(pc[1].mask, *ParseAddressText("255.255.0.0"));
    const std::vector<ListedDevice> devices = {Device("a", "10.1.9.9"), Device("b", "172.16.0.1")};
    EXPECT_EQ(ComputeDeviceFlags(devices, pc), (std::vector<DeviceFlags>{0, kFlagOtherSubnet}));
}

TEST(DeviceFlags, NamesAreStableAndWeightiestFirst) {
    // The order of the names is fixed by the function, not by the bits passed in.
    EXPECT_EQ(DeviceFlagNames(kFlagDhcp | kFlagOtherSubnet | kFlagSharedId | kFlagAddressConflict),
              (std::vector<std::string>{"address-conflict", "shared-id", "other-subnet", "dhcp"}));
    EXPECT_TRUE(DeviceFlagNames(0).empty());
}

// Discards every row change, so the table is checked only through its own accessors.
class NoRows : public DeviceRows {
public:
    void InsertRow(int, const DeviceRecord&) override {}
    void SetRowFlags(int, DeviceFlags) override {}
    void DeleteAllRows() override {}
};

std::unique_ptr<DeviceRecord> Answer(const char* id, const char* ip, const char* mac) {
    // Builds an answer from the shared record fixture and then fills in the MAC field.
    auto record = std::make_unique<DeviceRecord>(MakeRecord(id, ip));
    CopyToField(record->mac, mac);
    return record;
}

TEST(DeviceFlags, TheTableRemembersTheMacsSeenPerIdUntilItIsCleared) {
    NoRows rows;
    DeviceTable table(rows);
    table.SetPcAddresses(kPc);
    table.AddDevice(Answer("a", "10.0.0.5", "00:11:22:33:44:55"));
    table.AddDevice(Answer("a", "10.0.0.5", "00:11:22:33:44:55"));  // the same camera again
    table.AddDevice(Answer("a", "10.0.0.9", "00:11:22:33:44:66"));  // a clone elsewhere
    table.AddDevice(Answer("a", "10.0.0.9", "00:11:22:33:44:66"));
    table.AddDevice(Answer("b", "10.0.0.1", "AA:BB:CC:DD:EE:FF"));
    table.AddDevice(Answer("b", "10.0.0.1", "aa:bb:cc:dd:ee:ff"));  // letter case aside
    table.AddDevice(Answer("c", "10.0.0.7", ""));                   // no MAC: no evidence
    table.AddDevice(Answer("c", "10.0.0.7", "00:00:00:00:00:07"));
    ASSERT_EQ(table.Count(), 3u);  // in address order: b, a, c
    EXPECT_EQ(table.Macs(1), (std::vector<std::string>{"00:11:22:33:44:55", "00:11:22:33:44:66"}));
    EXPECT_EQ(table.Macs(0).size(), 1u);
    EXPECT_EQ(table.Macs(2), std::vector<std::string>{"00:00:00:00:00:07"});
    EXPECT_TRUE(table.Macs(7).empty());

    EXPECT_STREQ(table.Entry(1)->ip, "10.0.0.5");  // the row keeps its first answer
    EXPECT_EQ(table.Flags(1), kFlagSharedId);
    EXPECT_EQ(table.Flags(0) | table.Flags(2), 0);

    table.SortDevices();  // the MACs travel with their entry
    EXPECT_EQ(table.Macs(0).size(), 1u);
    EXPECT_EQ(table.Macs(1).size(), 2u);
    // Clearing also forgets the MAC addresses, so a's next answer starts a fresh list.
    table.ClearDevices();
    table.AddDevice(Answer("a", "10.0.0.5", "00:11:22:33:44:66"));
    EXPECT_EQ(table.Macs(0), std::vector<std::string>{"00:11:22:33:44:66"});
}

// The table kept one report at a time says what the whole list would say, after every report,
// and names exactly the devices whose flags the report changed: reports drawn from a few ids,
// addresses (the PC's own among them) and MAC addresses, so that conflicts, clones and re-reports
// are common.
TEST(DeviceFlagTable, EveryReportLeavesTheFlagsOfTheWholeList) {
    const char* ips[] = {"10.0.0.5", "10.0.0.6", "10.0.0.2", "172.16.0.1", "x", "0.0.0.0"};
    const char* macs[] = {"aa", "AA", "bb", "cc"};
    std::mt19937 random(27);
    for (int round = 0; round < 50; ++round) {
        DeviceFlagTable table(kPc);
        // For a known id the model updates only its MAC list and keeps the address and DHCP
        // setting of the first report.
        std::vector<ListedDevice> list;  // by first report, with the latest MAC addresses
        std::vector<DeviceFlags> before;
        for (int report = 0; report < 40; ++report) {
            const std::string id = "cam" + std::to_string(random() % 12);
            ListedDevice device = Device(id.c_str(), ips[random() % 6], {}, random() % 4 == 0);
            auto known = std::find_if(list.begin(), list.end(),
                                      [&](const ListedDevice& d) { return d.id == id; });
            std::vector<std::string> seen =
                known == list.end() ? std::vector<std::string>{} : known->macs;
            NoteMac(seen, macs[random() % 4]);
            device.macs = seen;
            if (known == list.end())
                list.push_back(device);
            else
                known->macs = seen;

            // Take returns the device's position in first-report order and the indices whose flags
            // it changed.
            const DeviceFlagTable::Taken taken = table.Take(device);
            const std::vector<DeviceFlags> expected = ComputeDeviceFlags(list, kPc);
            ASSERT_EQ(table.Count(), list.size());
            EXPECT_EQ(list[taken.position].id, id);
            std::vector<std::size_t> changed;
            for (std::size_t i = 0; i < list.size(); ++i) {
                ASSERT_EQ(table.Flags(i), expected[i]) << "round " << round << " report " << report;
                // A new index counts as changed, as does any index whose flags differ from the
                // previous report.
                if (i >= before.size() || before[i] != expected[i]) changed.push_back(i);
            }
            std::vector<std::size_t> reported = taken.changed;
            // Sorted, so the check does not depend on the order in which Take lists the changes.
            std::sort(reported.begin(), reported.end());
            EXPECT_EQ(reported, changed);
            before = expected;
        }
    }
}

}  // namespace
