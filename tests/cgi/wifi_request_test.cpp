/*
 * Tests the Wi-Fi choice lists, the lookup of a choice by name or index, percent encoding, and the
 * two camera request builders. Choice names come back in the camera's order. A choice matches by
 * its name in any letter case, or by a bare decimal index inside the list. PercentEncode leaves
 * only unreserved bytes as they are. The set and check requests put their parameters in a fixed
 * order and encode their texts; the check request has no wf_enable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text_escape.h"
#include "configure/wifi_request.h"

namespace {

// Copies the C strings into std::string so EXPECT_EQ compares the texts, not the pointers.
std::vector<std::string> Names(std::span<const char* const> names) {
    return {names.begin(), names.end()};
}

TEST(WifiChoices, NamesInTheCamerasOrder) {
    using List = std::vector<std::string>;
    EXPECT_EQ(Names(WifiEnableNames()), (List{"Disable", "Enable"}));
    EXPECT_EQ(Names(WifiAuthNames()), (List{"None", "WEP", "WPA-PSK", "WPA2-PSK"}));
    EXPECT_EQ(Names(WifiEncNames()), (List{"TKIP", "AES"}));
    EXPECT_EQ(Names(WifiModeNames()), (List{"Infrustructure", "Point To Point"}));
}

TEST(WifiChoiceIndex, NameOrIndexInRange) {
    // Names match in any case, but not with a space before or after them or as a prefix ("WPA").
    // Digits count only as a whole decimal from 0 to 3, the four auth names, so "4", "-1", " 1"
    // and "1x" give no index.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"WPA2-PSK", 3},
        {"wpa2-psk", 3},
        {"none", 0},
        {"0", 0},
        {"3", 3},
        {"4", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"WPA", std::nullopt},
        {" 1", std::nullopt},
        {"1x", std::nullopt},
        {"WEP ", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(WifiChoiceIndex(WifiAuthNames(), text), expected) << text;
    // Matching in any case also holds for names that contain spaces.
    EXPECT_EQ(WifiChoiceIndex(WifiModeNames(), "point to point"), 1);
}

TEST(PercentEncode, KeepsOnlyUnreservedBytes) {
    EXPECT_EQ(PercentEncode("AZaz09-._~"), "AZaz09-._~");
    // Each reserved byte becomes '%' and two uppercase hex digits: '&' is 0x26 and gives %26, a
    // space gives %20, and CR LF gives %0D%0A.
    EXPECT_EQ(PercentEncode("a&b c#d%e\r\nf+=?/\"'"), "a%26b%20c%23d%25e%0D%0Af%2B%3D%3F%2F%22%27");
    // Bytes above 0x7F are encoded one by one, so a multibyte character gives one %XX for each
    // byte.
    EXPECT_EQ(PercentEncode("\xE4\xB8\xAD"), "%E4%B8%AD");
    // Built with an explicit length so the NUL byte is really in the input; it is encoded too, not
    // taken as the end.
    EXPECT_EQ(PercentEncode(std::string("\0", 1)), "%00");
    EXPECT_EQ(PercentEncode(""), "");
}

TEST(WifiRequests, ParametersInTheCamerasOrderAndTextsEncoded) {
    const WifiSettings settings{
        .ssid = "My Net&#1", .key = "p%ss\r\nword", .enable = 1, .auth = 3, .enc = 1, .mode = 0};
    // The set request carries wf_enable between wf_ssid and wf_auth; the key's '%' and CR LF are
    // encoded like the SSID's '&' and '#'.
    EXPECT_EQ(BuildSetWirelessRequest(settings),
              "GET /cgi-bin/hi3510/param.cgi?cmd=setwirelessattr&-wf_ssid=My%20Net%26%231"
              "&-wf_enable=1&-wf_auth=3&-wf_key=p%25ss%0D%0Aword&-wf_enc=1&-wf_mode=0");
    EXPECT_EQ(BuildCheckWirelessRequest(settings),
              "GET /cgi-bin/hi3510/param.cgi?cmd=chkwirelessattr&-wf_ssid=My%20Net%26%231"
              "&-wf_auth=3&-wf_key=p%25ss%0D%0Aword&-wf_enc=1&-wf_mode=0");
    // Default settings give -1 for every numeric choice and empty texts.
    EXPECT_EQ(BuildCheckWirelessRequest(WifiSettings{}),
              "GET /cgi-bin/hi3510/param.cgi?cmd=chkwirelessattr&-wf_ssid="
              "&-wf_auth=-1&-wf_key=&-wf_enc=-1&-wf_mode=-1");
}

}  // namespace
