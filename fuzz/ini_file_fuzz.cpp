// The settings and string files: whatever a file holds, a value comes back as valid UTF-8 of
// at most kMaxProfileValueChars characters, and ParseDecimal reads a value as strtol does,
// clamped to int.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/ini_file.h"
#include "base/settings.h"
#include "base/text_codec.h"
#include "fuzz_check.h"

namespace {

std::size_t CodePoints(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The reader takes a path: the input goes to a file in memory, never to the disk.
struct MemoryFile {
    int fd = memfd_create("ini", 0);
    std::string path = "/proc/self/fd/" + std::to_string(fd);
};

void CheckParseDecimal(const std::string& text) {
    errno = 0;
    const long reference = std::strtol(text.c_str(), nullptr, 10);
    FUZZ_CHECK(ParseDecimal(text) == std::clamp<long>(reference, INT_MIN, INT_MAX));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const MemoryFile file;
    FUZZ_CHECK(ftruncate(file.fd, 0) == 0 &&
               pwrite(file.fd, data, size, 0) == static_cast<ssize_t>(size));
    for (const char* section : {"CONFIG", "String"}) {
        for (const char* key : {"key", "Search", "Copy"}) {
            const std::string value = ReadProfileString(file.path, section, key);
            FUZZ_CHECK(IsValidUtf8(value));
            FUZZ_CHECK(CodePoints(value) <= kMaxProfileValueChars);
            CheckParseDecimal(value);
        }
    }
    CheckParseDecimal(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
