#include "discovery/device_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/devicelist/record_fixture.h"

namespace {

// Keeps the rows as the page would show them: the address of each row.
class RecordingRows : public DeviceRows {
public:
    void InsertRow(int index, const DeviceRecord& record) override {
        ASSERT_GE(index, 0);
        ASSERT_LE(index, static_cast<int>(rows.size()));
        rows.insert(rows.begin() + index, record.ip);
        flags.insert(flags.begin() + index, kUntold);
    }
    void SetRowFlags(int row, DeviceFlags rowFlags) override {
        flags.at(static_cast<std::size_t>(row)) = rowFlags;
    }
    void DeleteAllRows() override {
        rows.clear();
        flags.clear();
        ++deletes;
    }
    static constexpr DeviceFlags kUntold = 0xFFFF;
    std::vector<std::string> rows;
    std::vector<DeviceFlags> flags;  // as told, by row
    int deletes = 0;
};

std::unique_ptr<DeviceRecord> Copy(const std::string& id, const std::string& ip) {
    return std::make_unique<DeviceRecord>(MakeRecord(id, ip));
}

class DeviceTableTest : public ::testing::Test {
protected:
    RecordingRows rows;
    DeviceTable table{rows};
};

TEST_F(DeviceTableTest, KnownIdKeepsTheFirstEntryWhateverTheNewerRecordSays) {
    EXPECT_TRUE(table.AddDevice(Copy("cam-a", "10.0.0.5")));
    EXPECT_FALSE(table.AddDevice(Copy("cam-a", "10.0.0.99")));  // same camera, new address
    EXPECT_TRUE(table.AddDevice(Copy("cam-b", "10.0.0.6")));
    EXPECT_FALSE(table.AddDevice(nullptr));
    EXPECT_EQ(rows.rows, (std::vector<std::string>{"10.0.0.5", "10.0.0.6"}));
    ASSERT_EQ(table.Count(), 2u);
    EXPECT_STREQ(table.Entry(0)->ip, "10.0.0.5");
}

TEST_F(DeviceTableTest, EmptyIdsShareOneKey) {
    EXPECT_TRUE(table.AddDevice(Copy("", "10.0.0.1")));
    EXPECT_FALSE(table.AddDevice(Copy("", "10.0.0.2")));
    EXPECT_EQ(rows.rows, std::vector<std::string>{"10.0.0.1"});
}

TEST_F(DeviceTableTest, IdIsReadOnlyUpToTheEndOfItsField) {
    // Two records whose id fills the whole field and differs only beyond it: the same key.
    auto first = Copy("", "10.0.0.1");
    auto second = Copy("", "10.0.0.2");
    std::memset(first->id, 'x', sizeof first->id);
    std::memset(second->id, 'x', sizeof second->id);
    second->version[0] = 'y';
    EXPECT_EQ(DeviceId(*first).size(), sizeof first->id);
    EXPECT_TRUE(table.AddDevice(std::move(first)));
    EXPECT_FALSE(table.AddDevice(std::move(second)));
}

TEST_F(DeviceTableTest, SortOnOneEntryTouchesNoRow) {
    table.AddDevice(Copy("a", "10.0.0.9"));
    table.SortDevices();
    EXPECT_EQ(rows.deletes, 0);
    EXPECT_EQ(rows.rows, std::vector<std::string>{"10.0.0.9"});
}

TEST_F(DeviceTableTest, EntriesStandInAddressOrderWhateverOrderTheyComeIn) {
    const std::vector<std::string> ordered{"9.255.255.255", "10.0.0.9", "10.0.0.10",
                                           "192.168.0.1",   "camera",   ""};
    for (auto [id, ip] : {std::pair{"a", "10.0.0.10"},
                          {"b", "camera"},
                          {"c", "10.0.0.9"},
                          {"d", "9.255.255.255"},
                          {"e", ""},
                          {"f", "192.168.0.1"}})
        table.AddDevice(Copy(id, ip));
    // Unparseable ones last, among themselves in the order they came.
    EXPECT_EQ(rows.rows, ordered);
    EXPECT_STREQ(table.Entry(0)->id, "d");  // entries follow the rows
    EXPECT_STREQ(table.Entry(4)->id, "b");

    const int deletes = rows.deletes;
    table.SortDevices();  // the same order, the rows built anew
    EXPECT_EQ(rows.deletes, deletes + 1);
    EXPECT_EQ(rows.rows, ordered);
}

TEST_F(DeviceTableTest, ABatchInsertsItsRowsWhereTheyStandAndBuildsNoRowAnew) {
    table.AddDevice(Copy("a", "10.0.0.5"));
    std::vector<std::unique_ptr<DeviceRecord>> batch;
    batch.push_back(Copy("b", "10.0.0.7"));
    batch.push_back(Copy("c", "10.0.0.6"));
    batch.push_back(Copy("a", "10.0.0.99"));  // known: only its MAC noted
    const int deletes = rows.deletes;
    EXPECT_EQ(table.AddDevices(std::move(batch)), 2u);
    EXPECT_EQ(rows.deletes, deletes);
    EXPECT_EQ(rows.rows, (std::vector<std::string>{"10.0.0.5", "10.0.0.6", "10.0.0.7"}));

    batch.clear();
    batch.push_back(Copy("d", "10.0.0.8"));
    batch.push_back(Copy("e", "10.0.0.1"));
    EXPECT_EQ(table.AddDevices(std::move(batch)), 2u);
    // One before the known rows and one after: each inserted where it stands.
    EXPECT_EQ(rows.deletes, deletes);
    EXPECT_EQ(rows.rows, (std::vector<std::string>{"10.0.0.1", "10.0.0.5", "10.0.0.6", "10.0.0.7",
                                                   "10.0.0.8"}));
}

// Each answer's flags are worked out for the devices it concerns alone, and the rows are told
// where they stand once the batch's rows are in: every new row, and the known rows whose flags
// changed (a second device at an address, a second MAC address to an id).
TEST_F(DeviceTableTest, TheRowsAreToldTheFlagsAnAnswerChanged) {
    const auto answer = [](const std::string& id, const std::string& ip, const char* mac) {
        auto copy = Copy(id, ip);
        CopyToField(copy->mac, mac);
        return copy;
    };
    table.SetPcAddresses({{0x0A000002u, 0xFFFFFF00u}});  // 10.0.0.2/24
    table.AddDevice(answer("a", "10.0.0.5", "00:00:00:00:00:0a"));
    table.AddDevice(answer("b", "10.0.0.9", "00:00:00:00:00:0b"));
    EXPECT_EQ(rows.flags, (std::vector<DeviceFlags>{0, 0}));

    std::vector<std::unique_ptr<DeviceRecord>> batch;
    batch.push_back(answer("c", "10.0.0.5", "00:00:00:00:00:0c"));  // a's address
    batch.push_back(answer("d", "10.0.0.1", "00:00:00:00:00:0d"));  // before every row
    batch.push_back(answer("e", "192.168.7.7", "00:00:00:00:00:0e"));
    table.AddDevices(std::move(batch));
    EXPECT_EQ(rows.rows, (std::vector<std::string>{"10.0.0.1", "10.0.0.5", "10.0.0.5", "10.0.0.9",
                                                   "192.168.7.7"}));
    EXPECT_EQ(rows.flags, (std::vector<DeviceFlags>{0, kFlagAddressConflict, kFlagAddressConflict,
                                                    0, kFlagOtherSubnet}));

    rows.flags[3] = RecordingRows::kUntold;
    table.AddDevice(answer("b", "10.0.0.9", "00:00:00:00:00:0f"));  // a clone of b
    EXPECT_EQ(rows.flags[3], kFlagSharedId);
    rows.flags[3] = RecordingRows::kUntold;
    table.AddDevice(answer("b", "10.0.0.9", "00:00:00:00:00:0f"));  // nothing new: not told
    EXPECT_EQ(rows.flags[3], RecordingRows::kUntold);
    rows.flags[3] = kFlagSharedId;
    for (int row = 0; row < 5; ++row) EXPECT_EQ(table.Flags(row), rows.flags[row]) << row;
    EXPECT_EQ(table.Flags(5), 0);
}

TEST_F(DeviceTableTest, ClearEmptiesRowsEntriesAndIndex) {
    table.AddDevice(Copy("a", "10.0.0.1"));
    table.ClearDevices();
    EXPECT_TRUE(rows.rows.empty());
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_TRUE(table.AddDevice(Copy("a", "10.0.0.1")));  // the id is free again
}

TEST_F(DeviceTableTest, EntryOfNoRowIsNull) {
    table.AddDevice(Copy("a", "10.0.0.1"));
    EXPECT_EQ(table.Entry(-1), nullptr);
    EXPECT_EQ(table.Entry(1), nullptr);
    EXPECT_NE(table.Entry(0), nullptr);
}

TEST(AddressSortKeyTest, ReadsDottedDecimalAsHostOrderNumber) {
    struct Case {
        const char* ip;
        std::uint32_t key;
    };
    for (const Case& c :
         {Case{"10.0.0.1", 0x0A000001u}, Case{"255.255.255.254", 0xFFFFFFFEu}, Case{"0.0.0.0", 0u},
          Case{"1.2.3.256", 0xFFFFFFFFu}, Case{"1.2.3", 0xFFFFFFFFu}, Case{" 1.2.3.4", 0xFFFFFFFFu},
          Case{"", 0xFFFFFFFFu}})
        EXPECT_EQ(AddressSortKey(MakeRecord("x", c.ip)), c.key) << c.ip;
}

}  // namespace
