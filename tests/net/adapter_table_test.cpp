/*
 * Checks how FillAdapterTable packs what an adapter source reports into the fixed table: the caps
 * on adapters and addresses, the cutting of over-long text, and zeroed slots when a list is short
 * or unreadable. FakeAdapterSource supplies the lists, and raw byte checks prove that unused space
 * is zero. ReadDefaultGateways is fed route-table text in the /proc/net/route layout. A last test
 * reads the real host's adapters.
 */
#include "net/adapter_table.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/text_field.h"
#include "net/system_sources.h"
#include "tests/net/fake_sources.h"

namespace {

AdapterInfo Adapter(const std::string& name, int addressCount,
                    std::vector<std::string> gateways = {"10.0.0.1", "10.0.0.2"}) {
    AdapterInfo adapter{name, {}, std::move(gateways)};
    for (int i = 0; i < addressCount; ++i) {
        adapter.addresses.push_back({"10.0.0." + std::to_string(10 + i), "255.255.255.0"});
    }
    return adapter;
}

// Compares raw bytes, so it also catches stray data past a terminator.
bool AllZero(const void* bytes, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i)
        if (p[i]) return false;
    return true;
}

TEST(AdapterTable, KeepsTheFirstTenAdaptersAndTwentyAddressesInOrder) {
    FakeAdapterSource source;
    // Eleven adapters are offered to show the table stops at ten.
    for (int i = 0; i < 11; ++i) source.adapters.push_back(Adapter("eth" + std::to_string(i), 2));
    // Twenty-one addresses, one past the twenty rows an entry holds.
    source.adapters[3] = Adapter("eth3", 21);
    AdapterTable table;
    FillAdapterTable(source, table);

    for (int slot = 0; slot < 10; ++slot) {
        EXPECT_EQ(FieldText(table[slot].description), "eth" + std::to_string(slot));
    }
    const AdapterEntry& many = table[3];
    ASSERT_EQ(many.addressCount, 20);
    EXPECT_EQ(FieldText(many.addressBlock.address[0]), "10.0.0.10");
    EXPECT_EQ(FieldText(many.addressBlock.address[19]), "10.0.0.29");
    for (int row = 0; row < 20; ++row) {
        EXPECT_EQ(FieldText(many.addressBlock.mask[row]), "255.255.255.0");
        // Every row gets the adapter's first gateway, not one gateway per row.
        EXPECT_EQ(FieldText(many.addressBlock.gateway[row]), "10.0.0.1") << row;
    }
    const AdapterEntry& two = table[0];
    EXPECT_EQ(two.addressCount, 2);
    // Rows 2 to 19 are 18 rows of 16-byte fields, all left zero.
    EXPECT_TRUE(AllZero(two.addressBlock.address[2], 18 * 16));
    EXPECT_TRUE(AllZero(two.addressBlock.gateway[2], 18 * 16));
}

TEST(AdapterTable, OddAdaptersStayInsideTheirFields) {
    FakeAdapterSource source;
    source.adapters = {
        {std::string(300, 'n'), {{"192.168.100.200.7", "255.255.255.255.0"}}, {}},
        {"ppp0", {{"10.64.0.1", ""}}, {}},  // point-to-point: no mask, no gateway
        {"idle", {}, {"10.1.1.1"}},
        Adapter("eth1", 1),
    };
    AdapterTable table;
    FillAdapterTable(source, table);

    EXPECT_EQ(FieldText(table[0].description), std::string(255, 'n'));
    // Seventeen characters are cut to the field's 15, and byte 15 stays the terminator.
    EXPECT_EQ(FieldText(table[0].addressBlock.address[0]), "192.168.100.200");
    EXPECT_EQ(FieldText(table[0].addressBlock.mask[0]), "255.255.255.255");
    EXPECT_EQ(table[0].addressBlock.address[0][15], '\0');
    EXPECT_EQ(FieldText(table[1].addressBlock.mask[0]), "");
    EXPECT_EQ(FieldText(table[1].addressBlock.gateway[0]), "");
    // An adapter without addresses gets a count of 0 and an all-zero block, even though it lists a
    // gateway.
    EXPECT_EQ(table[2].addressCount, 0);
    EXPECT_TRUE(AllZero(&table[2].addressBlock, sizeof(AddressBlock)));
    EXPECT_EQ(FieldText(table[3].description), "eth1");
    // The four adapters fill slots 0 to 3; the six remaining entries stay zero.
    EXPECT_TRUE(AllZero(&table[4], sizeof(AdapterEntry) * 6));
}

TEST(AdapterTable, UnreadableListLeavesTheTableEmpty) {
    FakeAdapterSource source;
    source.adapters = {Adapter("eth0", 1)};
    source.FailNextReads(1);
    AdapterTable table;
    // The table is filled with a nonzero pattern first, so the check proves a failed read clears
    // it rather than leaving it as it was.
    std::memset(table.data(), 0x5A, sizeof(AdapterEntry) * table.size());
    FillAdapterTable(source, table);
    EXPECT_TRUE(AllZero(table.data(), sizeof(AdapterEntry) * table.size()));
}

TEST(DefaultGateways, TakesDefaultRoutesPerInterfaceLowestMetricFirst) {
    std::istringstream routes(
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
        "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
        "eth1\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth0\t00000000\tFE01A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth2\t00000000\t0102000A\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"  // no gateway flag
        "eth3\t0000000A\t0103000A\t0003\t0\t0\t0\t000000FF\t0\t0\t0\n"  // not a default
        "broken line\n");
    const auto gateways = ReadDefaultGateways(routes);
    ASSERT_EQ(gateways.size(), 2u);
    // eth0's metric 100 route comes before its metric 600 one, and its non-default route is
    // skipped.
    EXPECT_EQ(gateways.at("eth0"), (std::vector<std::string>{"192.168.1.254", "192.168.1.1"}));
    EXPECT_EQ(gateways.at("eth1"), (std::vector<std::string>{"10.0.0.1"}));
}

TEST(SystemAdapters, ListOnlyInterfacesWithIPv4AndNeverLoopback) {
    // This runs against the real host, so it checks only rules that hold on any machine.
    const auto adapters = SystemAdapterSource().ReadAdapters();
    ASSERT_TRUE(adapters);
    for (const AdapterInfo& adapter : *adapters) {
        EXPECT_NE(adapter.description, "lo");
        EXPECT_FALSE(adapter.addresses.empty()) << adapter.description;
    }
}

}  // namespace
