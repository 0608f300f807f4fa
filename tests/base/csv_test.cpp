// CSV fields as written for a spreadsheet, and the strict reader of hand-edited files.

#include "base/csv.h"

#include <gtest/gtest.h>

namespace {

// Fields with a comma, quote, line end or a leading byte-order mark are quoted with inner quotes
// doubled; a field starting with '=', '+', '-', '@' or a tab gets a leading apostrophe so it is
// not a formula; bytes that are not UTF-8 become U+FFFD.
TEST(Csv, WritesFieldsAsSpreadsheetsReadThem) {
    const struct {
        std::string text, written;
    } cases[] = {
        {"192.168.1.168", "192.168.1.168"},
        {"", ""},
        {"Halle 3, Tor", "\"Halle 3, Tor\""},
        {"say \"cheese\"", "\"say \"\"cheese\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"line\n", "\"line\n\""},
        {"Kamera Süd", "Kamera Süd"},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1", "'+1"},
        {"-1", "'-1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"a=b", "a=b"},                          // only the first character makes a formula
        {"\xEF\xBB\xBFx", "\"\xEF\xBB\xBFx\""},  // never read as a byte-order mark
        {std::string("bad \xFF byte"), "bad \xEF\xBF\xBD byte"},
    };
    for (const auto& c : cases) EXPECT_EQ(CsvField(c.text), c.written) << c.text;
    // Fields are joined by commas and the record ends in CR LF; an empty last field leaves a
    // trailing comma.
    EXPECT_EQ(CsvRecord({"id", "a,b", ""}), "id,\"a,b\",\r\n");
}

TEST(Csv, ReadsWhatItWrites) {
    const std::vector<std::string> fields = {"=1+1", "x,\"y\"\r\nz", "", "Süd", "-cam", "'quoted"};
    std::string error;
    const auto rows = ReadCsv(CsvRecord(fields) + CsvRecord(fields), 6, {}, error);
    ASSERT_TRUE(rows) << error;
    ASSERT_EQ(rows->size(), 2u);
    // The reader removes the apostrophe the writer put before "=1+1" and "-cam", yet keeps the one
    // "'quoted" really starts with.
    EXPECT_EQ((*rows)[0].fields, fields);
    EXPECT_EQ((*rows)[1].line, 3u);  // the quoted line end counts
}

TEST(Csv, ReadsLooseLineEndsAndAByteOrderMark) {
    std::string error;
    // A leading byte-order mark is dropped, LF and CR LF both end lines, and a last line without a
    // line end is still read.
    const auto rows = ReadCsv("\xEF\xBB\xBFid,ip\nA,1\r\nB,2", 2, {}, error);
    ASSERT_TRUE(rows) << error;
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[0].fields, (std::vector<std::string>{"id", "ip"}));
    EXPECT_EQ((*rows)[2].fields, (std::vector<std::string>{"B", "2"}));
    EXPECT_EQ((*rows)[2].line, 3u);
}

TEST(Csv, RefusesWithTheLine) {
    const CsvLimits small{.bytes = 200, .records = 3, .fieldBytes = 8};
    const struct {
        std::string text, error;
    } cases[] = {
        {"a,b\nc\n", "line 2: 1 field, 2 expected"},
        {"a,b\nc,d,e\n", "line 2: more than 2 fields, 2 expected"},
        {"a,b\n\nc,d\n", "line 2: 1 field, 2 expected"},
        {"a,b\nc,d\"e\n",
         "line 2: a quote inside a field that does not start with one (quote "
         "the whole field and double its quotes)"},
        {"a,b\n\"c\"d,e\n", "line 2: text after the closing quote of a field"},
        {"a,b\n\"c\nd,e\n", "line 2: a quoted field is not closed"},
        {"a,b\rc,d\n", "line 1: a carriage return that does not end the line"},
        {"a,b\nc,\xC3\x28\n", "line 2: a field that is not UTF-8"},
        {std::string("a,b\nc,d\0e\n", 11), "line 2: a zero byte in a field"},
        {"a,b\nc,123456789\n", "line 2: a field longer than 8 bytes"},
        {"a,b\na,b\na,b\na,b\n", "line 4: more than 3 lines"},
        {std::string(201, 'a'), "longer than 200 bytes"},
    };
    // Each error names the line where reading stopped; an empty line counts as one field, and the
    // size check stops before any line is read, so its message has none.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ReadCsv(c.text, 2, small, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
