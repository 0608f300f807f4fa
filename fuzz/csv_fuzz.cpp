// The CSV reader of plan files: whatever a file holds, it is refused or read into records of
// the columns asked for, every field UTF-8 within its bound; and what it read, written back
// by the writer, reads back the same.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/csv.h"
#include "base/text_codec.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CsvLimits limits{.bytes = 4096, .records = 64, .fieldBytes = 64};
    for (const std::size_t columns : {1u, 2u, 6u}) {
        std::string error;
        const auto rows = ReadCsv(text, columns, limits, error);
        if (!rows) {
            FUZZ_CHECK(error.starts_with("line ") || error.starts_with("longer than"));
            continue;
        }
        std::string written;
        for (const CsvRow& row : *rows) {
            FUZZ_CHECK(row.fields.size() == columns);
            for (const std::string& field : row.fields)
                FUZZ_CHECK(field.size() <= limits.fieldBytes && IsStrictUtf8(field));
            written += CsvRecord(row.fields);
        }
        std::string again;
        const auto reread = ReadCsv(written, columns, {}, again);
        FUZZ_CHECK(reread && reread->size() == rows->size());
        for (std::size_t i = 0; i < rows->size(); ++i)
            FUZZ_CHECK((*reread)[i].fields == (*rows)[i].fields);
    }
    return 0;
}
