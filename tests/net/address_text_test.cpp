/*
 * Checks that address text is taken only as four dotted decimal bytes, read with the first byte
 * highest, and that port text is taken only as plain decimal from 1 to 65535.
 */
#include "net/address_text.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

TEST(ParseAddressText, StrictDottedDecimalAlsoPastAZeroByte) {
    EXPECT_EQ(ParseAddressText("192.168.1.2"), 0xC0A80102u);
    // The std::string literals keep their zero bytes, so text that goes on past a zero byte must
    // still be rejected instead of being cut off there as a C string would be.
    for (const std::string& bad :
         {"192.168.1.2\0"s, "192.168.1.2\0junk"s, "1.2.3.4\0005"s, "192.168.1"s, "256.1.1.1"s,
          "255.255.255.255"s, " 1.2.3.4"s, ""s})
        EXPECT_FALSE(ParseAddressText(bad)) << bad;
}

TEST(ParsePortText, OnlyDecimalPortsFrom1To65535) {
    EXPECT_EQ(ParsePortText("80"), 80);
    EXPECT_EQ(ParsePortText("65535"), 65535);
    EXPECT_EQ(ParsePortText("0080"), 80);
    // 65616 is 65536 plus 80, so a parse that cut the value to 16 bits would give 80 instead of
    // failing.
    for (const char* bad : {"", "0", "65536", "65616", "99999999999999999999", "-80", "+80", " 80",
                            "80 ", "8o", "80abc"})
        EXPECT_FALSE(ParsePortText(bad)) << bad;
}
