// orvane-cli's escaping of device texts: a line text holds no control byte and stays one
// token, and a JSON string is a well-formed JSON string literal of valid UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text_codec.h"
#include "base/text_escape.h"
#include "fuzz_check.h"

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// RFC 8259's string: quotes around characters from U+0020 on, '"' and '\' escaped, and only
// the escapes it names.
bool IsJsonString(std::string_view json) {
    if (json.size() < 2 || json.front() != '"' || json.back() != '"') return false;
    const std::string_view inner = json.substr(1, json.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const auto c = static_cast<unsigned char>(inner[i]);
        if (c < 0x20 || c == '"') return false;
        if (c != '\\') continue;
        if (++i == inner.size()) return false;
        if (inner[i] == 'u') {
            if (i + 4 >= inner.size() || !IsHex(inner[i + 1]) || !IsHex(inner[i + 2]) ||
                !IsHex(inner[i + 3]) || !IsHex(inner[i + 4]))
                return false;
            i += 4;
        } else if (std::string_view("\"\\/bfnrt").find(inner[i]) == std::string_view::npos) {
            return false;
        }
    }
    return IsValidUtf8(json);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string line = QuoteForLine(text);
    FUZZ_CHECK(!line.empty() && IsValidUtf8(line));
    for (const unsigned char c : line) FUZZ_CHECK(c >= 0x20 && c != 0x7f);
    if (line.front() == '"') {
        FUZZ_CHECK(line.size() >= 2 && line.back() == '"');
    } else {
        FUZZ_CHECK(line == text && line.find_first_of(" \"\\") == std::string::npos);
    }
    FUZZ_CHECK(IsJsonString(JsonString(text)));
    return 0;
}
