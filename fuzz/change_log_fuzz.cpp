// The change log's reader on any bytes: it keeps only entries with a key, and every entry it
// keeps, written back as a line, holds no line feed and reads back as the same.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/change_log.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const ChangeEntry& entry : ParseChangeLog(text)) {
        FUZZ_CHECK(!entry.key.empty());
        const std::string line = ChangeEntryLine(entry);
        FUZZ_CHECK(line.find('\n') == std::string::npos);
        const auto again = ParseChangeLog(line + "\n");
        FUZZ_CHECK(again.size() == 1);
        const ChangeEntry& back = again[0];
        FUZZ_CHECK(back.key == entry.key && back.time == entry.time && back.from == entry.from);
        FUZZ_CHECK(back.commands == entry.commands && back.cameraId == entry.cameraId &&
                   back.mac == entry.mac);
        FUZZ_CHECK(back.before == entry.before && back.requested == entry.requested);
        FUZZ_CHECK(back.outcome == entry.outcome && back.taken == entry.taken);
        FUZZ_CHECK(back.source == entry.source && back.batch == entry.batch);
    }
    return 0;
}
