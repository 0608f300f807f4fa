#pragma once
// Comma-separated values as RFC 4180 has them, for lists a spreadsheet opens and plans a
// technician edits in one: UTF-8, a field with a comma, a quote, CR or LF in double quotes with
// its quotes doubled, records ended by CRLF.
//
// A field that starts with = + - @, a tab or a CR is one a spreadsheet would run as a formula:
// it is written with a single quote in front (the common safe practice), and the reader takes
// that quote off again.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One field: as it is when plain, else guarded and quoted as above. Bytes that are not UTF-8
// become U+FFFD, so the file stays UTF-8 whatever a device sent.
std::string CsvField(std::string_view text);
// One record: the fields, separated by commas, and CRLF.
std::string CsvRecord(const std::vector<std::string>& fields);

// What a reader takes at most; a file beyond any of them is refused.
struct CsvLimits {
    std::size_t bytes = 1 << 20;
    std::size_t records = 10000;
    std::size_t fieldBytes = 1024;
};

struct CsvRow {
    std::size_t line;  // where the record starts, counted from 1
    std::vector<std::string> fields;
};

// Reads every record of `text`, each of exactly `columns` fields (the header too): strict, so
// that a mistake in a hand-edited file is told, not guessed around. A UTF-8 byte-order mark at
// the start is skipped; lines may end with CRLF or LF; the last line end may be missing.
// Nothing, with `error` "line N: what is wrong", for a field that is not UTF-8 or holds a zero
// byte, a quote inside
// an unquoted field or text after a closing one, an unclosed quote, a CR alone, a record with
// another number of fields, or a limit passed.
std::optional<std::vector<CsvRow>> ReadCsv(std::string_view text, std::size_t columns,
                                           const CsvLimits& limits, std::string& error);
