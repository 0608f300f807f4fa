/*
 * Checks the WiFi survey page's free helper functions against fixed values: the list column widths
 * for a display scale, the order of access points by signal strength, the texts for a check result
 * and for a failed request, and whether an authentication choice needs a key. Each test calls its
 * function directly, and no state is shared between tests.
 */
#include "configure/wifi_survey.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

TEST(WifiListColumnWidths, GrowWithTheDisplayScaleLessATenth) {
    using Widths = std::array<int, 6>;
    EXPECT_EQ(WifiListColumnWidths(100), (Widths{35, 200, 80, 120, 120, 100}));
    // A scale below 100 gives the same widths as 100, and columns 1, 3 and 4 keep 200, 120 and 120
    // at every scale shown.
    EXPECT_EQ(WifiListColumnWidths(50), (Widths{35, 200, 80, 120, 120, 100}));
    EXPECT_EQ(WifiListColumnWidths(200), (Widths{66, 200, 152, 120, 120, 190}));
    EXPECT_EQ(WifiListColumnWidths(150), (Widths{49, 200, 112, 120, 120, 140}));
}

TEST(SortStrongestFirst, ReadsTheSignalAsANumberAndKeepsEqualOnesInOrder) {
    auto entry = [](const char* ssid, const char* rssi) {
        WirelessAccessPoint network{};
        std::strcpy(network.wessid, ssid);
        std::strcpy(network.wrssi, rssi);
        return network;
    };
    std::vector<WirelessAccessPoint> networks = {entry("a", "-80"), entry("b", "-40"),
                                                 entry("c", ""),    entry("d", "9"),
                                                 entry("e", "-40"), entry("f", "100%")};
    SortStrongestFirst(networks);
    std::string order;
    for (const auto& network : networks) order += network.wessid;
    // The signal text is read as a leading number: "100%" gives 100 and sorts first, the empty
    // text sits between 9 and -40 as if it were 0, and b stays ahead of e because both read -40.
    EXPECT_EQ(order, "fdcbea");
}

TEST(WifiCheckMessage, NamesTheFourOutcomesOnly) {
    EXPECT_STREQ(WifiCheckMessage(kWifiCheckSucceeded), "Wifi setting success");
    EXPECT_STREQ(WifiCheckMessage(kWifiCheckFailed), "Wifi setting falure");
    EXPECT_STREQ(WifiCheckMessage(kWifiCheckOnWifi), "Device's work mode is wifi,can't check wifi");
    EXPECT_STREQ(WifiCheckMessage(kWifiCheckNoNetAttr), "Get Network attribute failure");
    // Codes past the four named outcomes give no text, so a caller has to check for null.
    EXPECT_EQ(WifiCheckMessage(4), nullptr);
}

TEST(WifiFailureText, OneTextPerCauseAndNoneForTheUsersOwnEnd) {
    const CgiFailure causes[] = {CgiFailure::kUnreachable, CgiFailure::kRefused,
                                 CgiFailure::kRejected, CgiFailure::kNoAnswer};
    std::set<std::string> texts;
    for (CgiFailure cause : causes) texts.insert(WifiFailureText(cause));
    // The set holds four entries only if no two causes share a wording.
    EXPECT_EQ(texts.size(), std::size(causes));
    EXPECT_NE(std::string(WifiFailureText(CgiFailure::kUnreachable)).find("PC's subnet"),
              std::string::npos);
    // No failure and a cancelled request give null, so there is nothing to show in either case.
    EXPECT_EQ(WifiFailureText(CgiFailure::kNone), nullptr);
    EXPECT_EQ(WifiFailureText(CgiFailure::kCancelled), nullptr);
}

TEST(WifiNeedsKey, WepAndWpaOnly) {
    EXPECT_FALSE(WifiNeedsKey(0));   // None
    EXPECT_FALSE(WifiNeedsKey(-1));  // nothing chosen
    // Authentication choices 1 to 3 need a key; 0 and no choice at all do not.
    for (int auth : {1, 2, 3}) EXPECT_TRUE(WifiNeedsKey(auth)) << auth;
}
