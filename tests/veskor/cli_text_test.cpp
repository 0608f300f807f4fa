/*
 * Checks the text output of the command-line tool. QuoteForLine leaves plain values bare and
 * quotes and escapes the rest. JsonString turns any byte sequence into a quoted JSON string.
 * RecordLine and RecordJson render a device record, with the port as a JSON number only when its
 * text parses as one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/text_escape.h"
#include "tests/veskor/sample_datagrams.h"
#include "tools/cli/record_format.h"

namespace {

// Each case pairs input bytes with the expected output. Plain printable text and well-formed UTF-8
// stay bare. The empty value, spaces, quotes, backslashes, control characters and invalid or
// overlong byte sequences all force quotes, and invalid bytes are written one by one as hex
// escapes.
TEST(CliTextTest, LineValuesAreQuotedOnlyWhenNeeded) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"CAM-1", "CAM-1"},
        {"", "\"\""},
        {"Front door", "\"Front door\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\nbreak\ttab", "\"line\\nbreak\\ttab\""},
        {"\x1b[2J", "\"\\u{001B}[2J\""},  // a terminal escape stays inert
        {"\xC2\x9B"
         "1m",
         "\"\\u{009B}1m\""},                             // so does its one-character form
        {"d\xC3\xA9p\xC3\xB4t", "d\xC3\xA9p\xC3\xB4t"},  // UTF-8 passes
        {"bad\xFF", "\"bad\\xFF\""},
        {"\xE0\x80\x80", "\"\\xE0\\x80\\x80\""},  // overlong form
    };
    // Streaming c.in after the assertion names the failing input in the test output.
    for (const auto& c : cases) EXPECT_EQ(QuoteForLine(c.in), c.out) << c.in;
}

TEST(CliTextTest, JsonStringsAreValidForAnyBytes) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {"\n\x01", "\"\\u000a\\u0001\""},
        {"d\xC3\xA9", "\"d\xC3\xA9\""},
        {"cut\xC3", "\"cut\\ufffd\""},
        {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // a surrogate is not UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(JsonString(c.in), c.out) << c.in;
}

// The sample record's name is replaced by one with a space, so the line form must quote it while
// the JSON form keeps the same shape.
TEST(CliTextTest, RecordsShowEveryField) {
    DeviceRecord record = veskor::testing::SampleRecord();
    std::strcpy(record.name, "Front door");
    EXPECT_EQ(RecordLine(record),
              "id=CAM-1 version=V5.2.1 name=\"Front door\" port=80 "
              "ip=192.168.1.88 mask=255.255.255.0 mac=00:11:22:33:44:55 gateway=192.168.1.1 "
              "dhcp=1 uid=UID-0001");
    // The JSON form adds takenIp, empty here, and the sixteen opaque bytes as 32 lowercase hex
    // digits, neither of which the line form shows. Port and dhcp are numbers and the rest are
    // strings.
    EXPECT_EQ(RecordJson(record),
              "{\"id\":\"CAM-1\",\"version\":\"V5.2.1\",\"name\":\"Front door\","
              "\"takenIp\":\"\",\"port\":80,\"ip\":\"192.168.1.88\","
              "\"mask\":\"255.255.255.0\",\"mac\":\"00:11:22:33:44:55\","
              "\"gateway\":\"192.168.1.1\",\"dhcp\":1,"
              "\"opaque\":\"a0a1a2a3a4a5a6a7a8a9aaabacadaeaf\",\"uid\":\"UID-0001\"}");
    // A port text that is no port is no number.
    std::strcpy(record.port, "80x");
    // The trailing comma in the search ties the null to the whole port value.
    EXPECT_NE(RecordJson(record).find("\"port\":null,"), std::string::npos);
    std::strcpy(record.port, "080");  // leading zeros are decimal all the same
    EXPECT_NE(RecordJson(record).find("\"port\":80,"), std::string::npos);
}

}  // namespace
