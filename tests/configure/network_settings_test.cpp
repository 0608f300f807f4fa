/*
 * Table tests for the settings page's checks and conversions: device-name validity, the address,
 * mask, gateway and port checks, the list of changed settings, the verdict drawn from the replies
 * to one apply, the record built for the network command, and the default camera account read from
 * a settings file. Each table loop tags a failure with its case, so the failing row is named.
 */
#include <gtest/gtest.h>

#include "base/settings.h"
#include "base/text_field.h"
#include "configure/apply_verdict.h"
#include "configure/network_settings.h"
#include "configure/settings_checks.h"
#include "tests/base/temp_dir.h"

namespace {

TEST(DeviceName, ValidityTable) {
    // Expects -1 only for the empty name, -2 for a backslash, equals sign, double quote or
    // ampersand, and 0 otherwise, including all spaces, non-ASCII text, comma, hash and percent.
    const std::pair<const char*, int> cases[] = {
        {"", -1},    {"cam", 0},   {"   ", 0},  {"客厅摄像机", 0}, {"a\\b", -2},
        {"a=b", -2}, {"a\"b", -2}, {"a&b", -2}, {"a,b", 0},        {"a#b%c", 0},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(IsDeviceNameValid(name), expected) << name;
}

// Each entry as typed: refused naming its field, or passed.
TEST(SettingsInput, ChecksTable) {
    using F = SettingsField;
    struct Case {
        const char* ip;
        const char* mask;
        const char* gateway;
        const char* port;
        std::optional<F> refused;
    };
    const Case cases[] = {
        {"10.77.0.11", "255.255.0.0", "", "80", std::nullopt},
        {"10.77.0.11", "255.255.0.0", "0.0.0.0", "80", std::nullopt},  // "no gateway"
        {"10.77.0.11", "255.255.0.0", "10.77.0.1", "8081", std::nullopt},
        {"10.77.0.300", "255.255.0.0", "", "80", F::kAddress},  // never cut to 10.77.0.30
        {"10.77", "255.255.0.0", "", "80", F::kAddress},
        {"10.77.0.11 ", "255.255.0.0", "", "80", F::kAddress},
        {"", "255.255.0.0", "", "80", F::kAddress},
        {"10.77.0.0", "255.255.0.0", "", "80", F::kAddress},      // the subnet's own address
        {"10.77.255.255", "255.255.0.0", "", "80", F::kAddress},  // its broadcast address
        {"224.0.0.5", "255.255.255.0", "", "80", F::kAddress},
        {"10.77.0.11", "255.0.255.0", "", "80", F::kMask},  // not contiguous
        {"10.77.0.11", "255.255.0", "", "80", F::kMask},
        {"10.77.0.11", "0.0.0.0", "", "80", F::kMask},
        {"10.77.0.11", "255.255.0.0", "10.77", "80", F::kGateway},
        {"10.77.0.11", "255.255.255.0", "10.77.1.1", "80", F::kGateway},  // outside the subnet
        {"10.77.0.11", "255.255.0.0", "10.77.0.11", "80", F::kGateway},   // the camera itself
        {"10.77.0.11", "255.255.0.0", "10.77.255.255", "80", F::kGateway},
        {"10.77.0.11", "255.255.0.0", "", "99999", F::kPort},
        {"10.77.0.11", "255.255.0.0", "", "0", F::kPort},
        {"10.77.0.11", "255.255.0.0", "", "", F::kPort},
        {"10.77.0.11", "255.255.0.0", "", "8o", F::kPort},
        {"10.77.0.11", "255.255.0.0", "", "65535", std::nullopt},
    };
    for (const Case& c : cases) {
        // currentPort is 80 in every row, so a port of 0 is refused here but accepted further
        // down, where it equals the camera's current port.
        const auto problem = CheckSettingsInput({.ip = c.ip,
                                                 .mask = c.mask,
                                                 .gateway = c.gateway,
                                                 .port = c.port,
                                                 .currentPort = "80"});
        const std::string name = std::string(c.ip) + " " + c.mask + " " + c.gateway + " " + c.port;
        // ASSERT stops this test when only one side has a value, so *c.refused is never read while
        // empty.
        ASSERT_EQ(problem.has_value(), c.refused.has_value()) << name;
        if (problem) {
            EXPECT_EQ(problem->field, *c.refused) << name;
        }
    }
    // With DHCP the address fields are the server's; an unchanged port is the camera's own.
    EXPECT_FALSE(CheckSettingsInput({.ip = "x", .mask = "", .port = "80", .dhcp = true}));
    // Dereferences the result, so it relies on the port 0 being refused even with DHCP on.
    EXPECT_EQ(
        CheckSettingsInput({.ip = "x", .port = "0", .currentPort = "80", .dhcp = true})->field,
        F::kPort);
    EXPECT_FALSE(CheckSettingsInput(
        {.ip = "10.77.0.11", .mask = "255.255.0.0", .port = "0", .currentPort = "0"}));
    // The message names the field.
    EXPECT_EQ(CheckSettingsInput({.ip = "10.77.0.300"})->text.rfind("IP address:", 0), 0u);
    // rfind starting at position 0 can only match at the start, so a result of 0 means the message
    // begins with the field's label.
    EXPECT_EQ(CheckSettingsInput({.ip = "10.77.0.11", .mask = "255.255.0.0", .gateway = "1.2.3.4"})
                  ->text.rfind("Gateway:", 0),
              0u);
}

TEST(SettingsInput, ChangedSettingsListsOnlyWhatChanges) {
    const CameraSettings before{.ip = "192.168.1.100",
                                .mask = "255.255.255.0",
                                .gateway = "192.168.1.1",
                                .port = "80",
                                .name = "cam",
                                .dhcp = true};
    // The mask is unchanged and requested sets no name, yet neither gets a line; the expected
    // lines fix the order DHCP, IP address, Gateway, Port and show an empty gateway as (none).
    const CameraSettings requested{
        .ip = "10.77.0.11", .mask = "255.255.255.0", .gateway = "", .port = "8081", .dhcp = false};
    const std::vector<SettingChange> changes = ChangedSettings(before, requested);
    std::vector<std::string> lines;
    for (const SettingChange& c : changes)
        lines.push_back(c.label + ": " + c.before + " -> " + c.after);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "DHCP: on -> off", "IP address: 192.168.1.100 -> 10.77.0.11",
                         "Gateway: 192.168.1.1 -> (none)", "Port: 80 -> 8081"}));
    EXPECT_TRUE(ChangedSettings(before, before).empty());
}

// The replies to one apply, in order, and what they mean.
TEST(ApplyReplies, VerdictTable) {
    const CameraSettings requested{
        .ip = "10.77.0.11", .mask = "255.255.0.0", .gateway = "", .port = "8081", .dhcp = false};
    const CameraSettings old{.ip = "192.168.1.100",
                             .mask = "255.255.255.0",
                             .gateway = "",
                             .port = "80",
                             .name = "cam",
                             .dhcp = false};
    // halfway shows the new address and mask with the old port 80; done also shows 8081, so it
    // matches every requested field.
    CameraSettings moved = old;
    moved.ip = "10.77.0.11";
    moved.mask = "255.255.0.0";
    CameraSettings all = moved;
    all.port = "8081";
    const ApplyReply done{200, "200 OK", all, "10.77.0.11"};
    const ApplyReply halfway{200, "200 OK", moved, "10.77.0.11"};
    const ApplyReply refused{401, "401 Unauthorized", old, ""};
    const ApplyReply rejected{400, "400 Bad Request", moved, ""};
    struct Case {
        const char* name;
        std::vector<ApplyReply> replies;
        bool windowEnded;
        ApplyVerdict verdict;
        std::vector<std::string> notShown;
    };
    // No reply means kWaiting until the window ends and kNoReply after; notShown names the labels
    // never seen, here Port, and a 200 showing everything outweighs an earlier 401.
    const Case cases[] = {
        {"nothing yet", {}, false, ApplyVerdict::kWaiting, {}},
        {"nothing at all", {}, true, ApplyVerdict::kNoReply, {}},
        {"everything shown", {halfway, done}, false, ApplyVerdict::kDone, {}},
        {"the address only, still waiting", {halfway}, false, ApplyVerdict::kWaiting, {}},
        {"the address only, then silence", {halfway}, true, ApplyVerdict::kNoReply, {"Port"}},
        {"refused", {refused}, false, ApplyVerdict::kRefused, {}},
        {"a proven success after a refusal", {refused, done}, false, ApplyVerdict::kDone, {}},
        {"the port rejected", {halfway, rejected}, false, ApplyVerdict::kRejected, {"Port"}},
    };
    for (const Case& c : cases) {
        const ApplyJudgement judgement = JudgeReplies(requested, c.replies, c.windowEnded);
        EXPECT_EQ(judgement.verdict, c.verdict) << c.name;
        EXPECT_EQ(judgement.notShown, c.notShown) << c.name;
    }
    // The judgement's status carries the text of the deciding reply.
    EXPECT_EQ(JudgeReplies(requested, {rejected}, false).status, "400 Bad Request");
    // With DHCP the address is the server's choice: the flag alone decides.
    CameraSettings byDhcp = old;
    byDhcp.dhcp = true;
    byDhcp.ip = "10.77.200.3";
    EXPECT_EQ(JudgeReplies({.dhcp = true}, {{200, "200 OK", byDhcp, "10.77.200.3"}}, false).verdict,
              ApplyVerdict::kDone);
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
    // 21 characters; the expected text keeps the first 15, and the mask after it stays empty, so
    // the cut stays inside the ip field.
    longEntry.ip = "1234567890.1234567890";
    const DeviceRecord cut = NetworkSettingsRecord(longEntry);
    EXPECT_EQ(FieldText(cut.ip), "1234567890.1234");
    EXPECT_EQ(FieldText(cut.mask), "");
}

TEST(DefaultAccount, FromSettingsWithTheFactoryAccountForMissingKeys) {
    TempDir dir;
    // With no settings.ini in the fresh directory, both values come from the factory account.
    EXPECT_EQ(DefaultCameraAccountIn(dir.Path()).user, "admin");
    EXPECT_EQ(DefaultCameraAccountIn(dir.Path()).password, "ruvok");
    // A file naming only the user leaves the password at its factory value.
    dir.Write("settings.ini", "[CONFIG]\nDEFAULT_USER=tech\n");
    EXPECT_EQ(DefaultCameraAccountIn(dir.Path()).user, "tech");
    EXPECT_EQ(DefaultCameraAccountIn(dir.Path()).password, "ruvok");
    // The user is expected back at the factory value, as this file names only the password; the
    // quotes are stripped and the inner space kept.
    dir.Write("settings.ini", "[CONFIG]\nDEFAULT_PASSWORD=\"pa ss\"\n");
    EXPECT_EQ(DefaultCameraAccountIn(dir.Path()).user, "admin");
    EXPECT_EQ(DefaultCameraAccountIn(dir.Path()).password, "pa ss");
}

}  // namespace
