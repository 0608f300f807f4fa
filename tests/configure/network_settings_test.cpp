#include <gtest/gtest.h>

#include "base/settings.h"
#include "base/text_field.h"
#include "configure/network_settings.h"
#include "tests/base/temp_dir.h"

namespace {

TEST(DeviceName, ValidityTable) {
    const std::pair<const char*, int> cases[] = {
        {"", -1},    {"cam", 0},   {"   ", 0},  {"客厅摄像机", 0}, {"a\\b", -2},
        {"a=b", -2}, {"a\"b", -2}, {"a&b", -2}, {"a,b", 0},        {"a#b%c", 0},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(IsDeviceNameValid(name), expected) << name;
}

TEST(Reply, OutcomeTable) {
    const std::pair<const char*, ReplyOutcome> cases[] = {
        {"200 OK", ReplyOutcome::kSuccess},
        {"401 Unauthorized", ReplyOutcome::kFailure},
        {"400 Bad Request", ReplyOutcome::kFailure},
        {"500 Internal Error", ReplyOutcome::kFailure},
        {"401 and 200", ReplyOutcome::kSuccess},  // "200" is looked for first
        {"302 Found", ReplyOutcome::kNone},
        {"", ReplyOutcome::kNone},
        {nullptr, ReplyOutcome::kNone},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ClassifyReply(text), expected) << (text ? text : "null");
}

TEST(NetworkSettingsRecord, CarriesTheEntriesInTheirFields) {
    const DeviceRecord record = NetworkSettingsRecord({.currentName = "cam",
                                                       .currentMac = "00:11:22:33:44:55",
                                                       .ip = "10.77.0.11",
                                                       .mask = "0.0.0.0",
                                                       .gateway = "",
                                                       .port = "8080",
                                                       .dhcp = true});
    EXPECT_EQ(FieldText(record.name), "cam");
    EXPECT_EQ(FieldText(record.mac), "00:11:22:33:44:55");
    EXPECT_EQ(FieldText(record.ip), "10.77.0.11");
    EXPECT_EQ(FieldText(record.mask), "") << "0.0.0.0 travels as no address";
    EXPECT_EQ(FieldText(record.port), "8080");
    EXPECT_EQ(record.dhcp, 1);
    // An over-long entry is cut inside its field and never runs into the next one.
    NetworkSettingsEntry longEntry;
    longEntry.ip = "1234567890.1234567890";
    const DeviceRecord cut = NetworkSettingsRecord(longEntry);
    EXPECT_EQ(FieldText(cut.ip), "1234567890.1234");
    EXPECT_EQ(FieldText(cut.mask), "");
}

TEST(DefaultAccount, FromSettingsWithTheFactoryAccountForMissingKeys) {
    TempDir dir;
    EXPECT_EQ(DefaultCameraAccountIn(dir.Path()).user, "admin");
    EXPECT_EQ(DefaultCameraAccountIn(dir.Path()).password, "ruvok");
    dir.Write("settings.ini", "[CONFIG]\nDEFAULT_USER=tech\n");
    EXPECT_EQ(DefaultCameraAccountIn(dir.Path()).user, "tech");
    EXPECT_EQ(DefaultCameraAccountIn(dir.Path()).password, "ruvok");
    dir.Write("settings.ini", "[CONFIG]\nDEFAULT_PASSWORD=\"pa ss\"\n");
    EXPECT_EQ(DefaultCameraAccountIn(dir.Path()).user, "admin");
    EXPECT_EQ(DefaultCameraAccountIn(dir.Path()).password, "pa ss");
}

}  // namespace
