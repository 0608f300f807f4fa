/*
 * Checks the text conversion routines: decoding UTF-8 from a bounded byte buffer with
 * normalisation and replacement, re-encoding a string as shortest UTF-8, the lenient and strict
 * validity checks, and a prefix length that never splits a character. The cases pin down how
 * invalid, overlong, truncated and zero-terminated input is handled by each.
 */
#include "base/text_codec.h"

#include <gtest/gtest.h>

namespace {

// The UTF-8 form of the replacement character that invalid sequences become.
const std::string kReplacement = "\xEF\xBF\xBD";

struct DecodeCase {
    const char* name;
    std::string input;
    std::size_t limit;
    std::string expected;
};

// Reading ends at the byte limit or a zero byte, and a sequence cut by either is dropped, not
// replaced: with limit 3, a plus two bytes of a three-byte sequence gives just a, and in
// device_name_limit 41 bytes take the 40 x characters and one byte of the sequence. Overlong forms
// of non-ASCII characters are rewritten to shortest form, but an overlong ASCII character and each
// stray or invalid byte become replacements, so C0 AF gives two.
TEST(Utf8ToLocal, DecodesNormalisesAndStopsWhereTheTextEnds) {
    const DecodeCase cases[] = {
        {"ascii", "Camera 1", 41, "Camera 1"},
        {"two_bytes", "Cam\xC3\xA9ra", 41, "Cam\xC3\xA9ra"},
        {"three_bytes", "\xE4\xB8\xAD\xE6\x96\x87", 41, "\xE4\xB8\xAD\xE6\x96\x87"},
        {"four_bytes", "\xF0\x9F\x98\x80!", 41, "\xF0\x9F\x98\x80!"},
        {"stops_at_zero", std::string("ab\0cd", 5), 41, "ab"},
        {"limit_on_boundary", "a\xE4\xB8\xAD", 4, "a\xE4\xB8\xAD"},
        {"limit_cuts_sequence", "a\xE4\xB8\xAD", 3, "a"},
        {"limit_cuts_four_bytes", "\xF0\x9F\x98\x80", 3, ""},
        {"zero_cuts_sequence", std::string("a\xE4\xB8\0", 4), 41, "a"},
        {"device_name_limit", std::string(40, 'x') + "\xE4\xB8\xAD", 41, std::string(40, 'x')},
        {"old_three_byte_form", "\xE0\x83\xA9", 41, "\xC3\xA9"},  // U+00E9 in three bytes
        {"old_three_byte_form_of_ascii", "\xE0\x80\xAF", 41, kReplacement},
        {"overlong_two_bytes", "\xC0\xAF", 41, kReplacement + kReplacement},
        {"stray_continuation", "a\x80z", 41, "a" + kReplacement + "z"},
        {"lead_without_continuation", "\xE4z", 41, kReplacement + "z"},
        {"surrogate", "\xED\xA0\x80", 41, kReplacement},
        {"above_unicode", "\xF4\x90\x80\x80", 41, kReplacement},
        {"invalid_lead", "\xFF!", 41, kReplacement + "!"},
    };
    for (const DecodeCase& c : cases)
        EXPECT_EQ(Utf8ToLocal(c.input.data(), c.limit), c.expected) << c.name;
    // A null buffer reads as empty text.
    EXPECT_EQ(Utf8ToLocal(nullptr, 41), "");
}

// The same rules on a std::string: the embedded zero ends the text, a trailing cut sequence is
// dropped and an invalid byte becomes the replacement.
TEST(LocalToUtf8, WritesWellFormedShortestUtf8) {
    EXPECT_EQ(LocalToUtf8("Cam\xC3\xA9ra \xE4\xB8\xAD"), "Cam\xC3\xA9ra \xE4\xB8\xAD");
    EXPECT_EQ(LocalToUtf8("\xE0\x83\xA9"), "\xC3\xA9");
    EXPECT_EQ(LocalToUtf8(std::string("a\0b", 3)), "a");
    EXPECT_EQ(LocalToUtf8("x\xE4\xB8"), "x");
    EXPECT_EQ(LocalToUtf8("\xFF"), kReplacement);
}

// The lenient check matches the decoder, so the older three-byte form passes while bytes of
// another encoding and a cut sequence fail.
TEST(IsValidUtf8, AcceptsWhatTheDecodingAccepts) {
    EXPECT_TRUE(IsValidUtf8("plain \xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80 \xE0\x83\xA9"));
    EXPECT_FALSE(IsValidUtf8("\xCA\xA7\xB0\xDC"));  // GB18030
    EXPECT_FALSE(IsValidUtf8("cut \xE4\xB8"));
}

// Only shortest forms of values up to U+10FFFF pass; the empty string passes, while five-byte
// forms and lone continuation bytes do not.
TEST(IsStrictUtf8, AcceptsOnlyShortestFormsOfCharacters) {
    EXPECT_TRUE(IsStrictUtf8("plain \xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"));
    EXPECT_TRUE(IsStrictUtf8(""));
    for (const char* bad : {"\xE0\x83\xA9",              // U+00E9 in the older three-byte form
                            "\xC0\xA2", "\xE0\x80\xA2",  // '"' in two and three bytes
                            "\xF0\x80\x80\xBD",          // '=' in four bytes
                            "\xED\xA0\x80",              // a surrogate
                            "\xF4\x90\x80\x80",          // above U+10FFFF
                            "\xF8\x88\x80\x80\x80", "cut \xE4\xB8", "\x80"})
        EXPECT_FALSE(IsStrictUtf8(bad)) << bad;
}

// The result is the largest byte count not above the limit that does not end inside a sequence:
// with ab and two three-byte sequences, limit 4 gives 2 because 4 would split the first sequence,
// while 5 ends exactly after it.
TEST(Utf8PrefixLength, NeverEndsInsideACharacter) {
    const std::string chinese = "ab\xE4\xB8\xAD\xE6\x96\x87";  // "ab" and two characters
    const std::pair<std::size_t, std::size_t> cases[] = {
        {8, 8}, {20, 8}, {5, 5}, {4, 2}, {3, 2}, {2, 2}, {0, 0},
    };
    for (const auto& [limit, expected] : cases)
        EXPECT_EQ(Utf8PrefixLength(chinese, limit), expected) << limit;
    // A limit shorter than a four-byte sequence leaves nothing.
    EXPECT_EQ(Utf8PrefixLength("\xF0\x9F\x98\x80!", 3), 0u);
    EXPECT_EQ(Utf8PrefixLength("a\x80\x80\x80\x80z", 3), 3u);  // stray bytes are no character
}

}  // namespace
