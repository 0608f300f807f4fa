/*
 * Checks how CGI answers made of lines such as var key="value"; are copied into fixed-size
 * records. FillNetAttr and FillWirelessAttr each fill one record, AppendSurvey extends a list of
 * access points, and CheckResultPassed turns the answer into a yes or no. Each record starts
 * filled with 0xAB bytes, so a test can tell a field the fill wrote from one it left alone, and
 * text fields are read back with FieldText.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/text_field.h"
#include "configure/cgi_records.h"

namespace {

// A record as a caller might leave it: every byte 0xAB, so a byte the fill should not touch
// shows.
template <typename Record>
Record Filled() {
    Record record;
    std::memset(&record, 0xAB, sizeof record);
    return record;
}

// The first 32 bytes of a text field as Filled leaves it; a field still equal to this was not
// written.
const std::string kDifferentFill(32, '\xAB');

TEST(FillNetAttr, StoresByTheRulesOfEachField) {
    const AnswerValues values(
        "var dhcpflag=\"on\";\r\nvar ip=\"192.168.1.88\";\r\nvar netmask=\"255.255.255.0\";\r\n"
        "var gateway=\"192.168.1.1\";\r\nvar macaddress=\"00:11:22:33:44:55\";\r\n"
        "var fdnsip=\"8.8.8.8\";\r\nvar sdnsip=\"\";\r\nvar dnsstat=1;\r\n"
        "var networktype=\"Wireless LAN\";\r\n");
    NetAttr attr = Filled<NetAttr>();
    FillNetAttr(values, attr);
    // A quoted on gives 1 for dhcpflag, the plain 1 is kept for dnsstat, and Wireless LAN maps
    // networktype to 1.
    EXPECT_EQ(attr.dhcpflag, 1);
    EXPECT_EQ(attr.dnsstat, 1);
    EXPECT_EQ(attr.networktype, 1);
    EXPECT_EQ(FieldText(attr.ip), "192.168.1.88");
    EXPECT_EQ(FieldText(attr.netmask), "255.255.255.0");
    EXPECT_EQ(FieldText(attr.gateway), "192.168.1.1");
    EXPECT_EQ(FieldText(attr.macaddress), "00:11:22:33:44:55");
    EXPECT_EQ(FieldText(attr.fdnsip), "8.8.8.8");
    EXPECT_EQ(std::string(attr.sdnsip, 32), kDifferentFill);  // empty: the caller's bytes stay
}

TEST(FillNetAttr, MissingKeysAndTheExactWords) {
    NetAttr attr = Filled<NetAttr>();
    // With none of the keys present, the three numbers become 0, but every text field keeps the
    // caller's bytes.
    FillNetAttr(AnswerValues("[Succeed]\r\n"), attr);
    EXPECT_EQ(attr.dhcpflag, 0);
    EXPECT_EQ(attr.dnsstat, 0);
    EXPECT_EQ(attr.networktype, 0);
    for (const char* field :
         {attr.ip, attr.netmask, attr.gateway, attr.macaddress, attr.fdnsip, attr.sdnsip})
        EXPECT_EQ(std::string(field, 32), kDifferentFill);

    // on counts when unquoted or in double or single quotes, but only in lower case and with no
    // space inside the quotes.
    const std::pair<const char*, int> dhcp[] = {
        {"var dhcpflag=on;", 1}, {"var dhcpflag=\"on\";", 1},  {"var dhcpflag='on';", 1},
        {"var dhcpflag=ON;", 0}, {"var dhcpflag=\"off\";", 0}, {"var dhcpflag=\"on \";", 0},
    };
    for (const auto& [body, expected] : dhcp) {
        // The same record is reused, so each body must set the flag by itself, including back to
        // 0.
        FillNetAttr(AnswerValues(body), attr);
        EXPECT_EQ(attr.dhcpflag, expected) << body;
    }
    // Only WiFi and Wireless LAN give 1, matched exactly; the unquoted Wireless LAN shows that an
    // unquoted value keeps its inner space.
    const std::pair<const char*, int> type[] = {
        {"var networktype=\"WiFi\";", 1},  {"var networktype=\"Wireless LAN\";", 1},
        {"var networktype=\"LAN\";", 0},   {"var networktype=\"wifi\";", 0},
        {"var networktype=\"WiFi \";", 0}, {"var networktype=Wireless LAN;", 1},
    };
    for (const auto& [body, expected] : type) {
        FillNetAttr(AnswerValues(body), attr);
        EXPECT_EQ(attr.networktype, expected) << body;
    }
}

// The quoted "1" for wf_enc is read as the number 1.
TEST(FillWirelessAttr, TextsAlwaysNumbersOnlyWhenGiven) {
    WirelessAttr attr = Filled<WirelessAttr>();
    FillWirelessAttr(
        AnswerValues("var wf_enable=1;\r\nvar wf_ssid=\"home\";\r\nvar wf_auth=3;\r\n"
                     "var wf_key=\"secret\";\r\nvar wf_enc=\"1\";\r\nvar wf_mode=0;\r\n"),
        attr);
    EXPECT_EQ(FieldText(attr.wf_ssid), "home");
    EXPECT_EQ(FieldText(attr.wf_key), "secret");
    EXPECT_EQ(attr.wf_auth, 3);
    EXPECT_EQ(attr.wf_enc, 1);
    EXPECT_EQ(attr.wf_mode, 0);
    EXPECT_EQ(attr.wf_enable, 1);

    attr = Filled<WirelessAttr>();
    const WirelessAttr before = attr;
    // Texts are written whether given or not, so a missing wf_ssid or wf_key zeroes all 64 bytes.
    // A number changes only when its value parses: the empty wf_auth and the absent wf_mode and
    // wf_enable keep the fill, while -1 for wf_enc is stored.
    FillWirelessAttr(AnswerValues("var wf_auth=\"\";\r\nvar wf_enc=-1;\r\n"), attr);
    EXPECT_EQ(std::string(attr.wf_ssid, sizeof attr.wf_ssid), std::string(64, '\0'));
    EXPECT_EQ(std::string(attr.wf_key, sizeof attr.wf_key), std::string(64, '\0'));
    EXPECT_EQ(attr.wf_auth, before.wf_auth);
    EXPECT_EQ(attr.wf_enc, -1);
    EXPECT_EQ(attr.wf_mode, before.wf_mode);
    EXPECT_EQ(attr.wf_enable, before.wf_enable);
}

TEST(FillWirelessAttr, OverlongTextsAreCutAtACharacterBoundary) {
    // 62 bytes of 'a' are followed by one three-byte character. The field keeps 63 bytes before
    // its terminator, and a cut at 63 would split the character, so all three of its bytes go and
    // 62 remain; the ASCII key is cut at the full 63.
    const std::string ssid = std::string(62, 'a') + "\xE4\xB8\xAD";  // 65 bytes
    WirelessAttr attr = Filled<WirelessAttr>();
    FillWirelessAttr(AnswerValues("var wf_ssid=\"" + ssid + "\";\r\nvar wf_key=\"" +
                                  std::string(100, 'k') + "\";\r\n"),
                     attr);
    EXPECT_EQ(FieldText(attr.wf_ssid), std::string(62, 'a'));
    EXPECT_EQ(FieldText(attr.wf_key), std::string(63, 'k'));
}

TEST(AppendSurvey, CountsAndMissingValues) {
    // A zero, negative, empty or missing count adds nothing, even with entries present; a count
    // with no entries still adds that many entries with empty values.
    const std::pair<const char*, std::size_t> counts[] = {
        {"var waccess_points=0;\r\nwessid[0]=\"a\";\r\n", 0},
        {"var waccess_points=-2;\r\nwessid[0]=\"a\";\r\n", 0},
        {"wessid[0]=\"a\";\r\n", 0},
        {"var waccess_points=\"\";\r\n", 0},
        {"var waccess_points=2;\r\n", 2},  // entries without any of their values
    };
    for (const auto& [body, expected] : counts) {
        std::vector<WirelessAccessPoint> list;
        AppendSurvey(AnswerValues(body), list);
        EXPECT_EQ(list.size(), expected) << body;
    }

    // A list that already holds an entry shows that AppendSurvey appends and leaves earlier
    // entries as they were.
    std::vector<WirelessAccessPoint> list(1);
    std::strcpy(list[0].wessid, "kept");
    AppendSurvey(
        AnswerValues("var waccess_points=3;\r\n"
                     "wessid[0]=\"one\";\r\nwrssi[0]=\"-40\";\r\nwauth[0]=\"WPA2-PSK\";\r\n"
                     "wenc[0]=\"AES\";\r\nwchannel[0]=\"6\";\r\n"
                     "wrssi[1]=\"-70\";\r\nwchannel[1]=\"11\";\r\n"
                     "wessid[2]=\"" +
                     std::string(130, 's') + "\";\r\n"),
        list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(FieldText(list[0].wessid), "kept");
    const WirelessAccessPoint& first = list[1];
    EXPECT_EQ(FieldText(first.number), "1");
    EXPECT_EQ(FieldText(first.wessid), "one");
    EXPECT_EQ(FieldText(first.wrssi), "-40");
    EXPECT_EQ(FieldText(first.wauth), "WPA2-PSK");
    EXPECT_EQ(FieldText(first.wenc), "AES");
    EXPECT_EQ(FieldText(first.wchannel), "6");
    // number is the position within this answer, counted from 1, not the place in the list, so the
    // entry kept in front doesn't shift it.
    EXPECT_EQ(FieldText(list[2].number), "2");
    // Entry 1 gives only wrssi and wchannel, so its other fields come out empty.
    EXPECT_EQ(FieldText(list[2].wessid), "");
    EXPECT_EQ(FieldText(list[2].wrssi), "-70");
    EXPECT_EQ(FieldText(list[2].wauth), "");
    EXPECT_EQ(FieldText(list[2].wchannel), "11");
    EXPECT_EQ(FieldText(list[3].number), "3");
    // 130 bytes are cut to 127, the field's room before its terminator.
    EXPECT_EQ(FieldText(list[3].wessid), std::string(127, 's'));
}

TEST(AppendSurvey, AnImpossibleCountIsClamped) {
    std::vector<WirelessAccessPoint> list;
    // 2147483647, the largest 32-bit int, is clamped rather than growing the list that far.
    AppendSurvey(AnswerValues("var waccess_points=2147483647;\r\n"), list);
    // No answer within the size limit can name more networks than it has bytes for.
    EXPECT_LE(list.size(), kMaxAnswerBytes / 10);
    EXPECT_GT(list.size(), 1000u);
}

TEST(CheckResultPassed, OnlyOne) {
    // Only a chkres of 1, quoted or not, passes; 0, -1, an empty value and a missing key all fail.
    const std::pair<const char*, bool> cases[] = {
        {"var chkres=1;", true},   {"var chkres=\"1\";", true}, {"var chkres=0;", false},
        {"var chkres=-1;", false}, {"var chkres=;", false},     {"[Succeed]\r\n", false},
    };
    for (const auto& [body, expected] : cases)
        EXPECT_EQ(CheckResultPassed(AnswerValues(body)), expected) << body;
}

}  // namespace
