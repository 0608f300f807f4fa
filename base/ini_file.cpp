/*
 * Reads one value from an INI file without keeping any state between calls. The whole file is
 * loaded. A byte-order mark is stripped, or content that is not valid UTF-8 is converted from
 * GB18030. A line scan then finds the key inside its section, and the value is re-encoded as UTF-8
 * and cut to a character limit.
 */
#include "base/ini_file.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string_view>

#include "base/ascii_text.h"
#include "base/text_codec.h"

namespace {

bool ReadWholeFile(const std::string& path, std::string& content) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    content.clear();
    char buffer[4096];
    // The loop runs once more for the final short read: read fails at end of file but gcount still
    // holds what it got, so a 5000-byte file appends 4096 and then 904 bytes.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        content.append(buffer, static_cast<std::size_t>(file.gcount()));
    }
    // Reaching end of file sets failbit, which is expected here; only badbit marks a read error.
    return !file.bad();
}

std::string Gb18030ToUtf8(const std::string& text) {
    iconv_t converter = iconv_open("UTF-8", "GB18030");
    // If the converter cannot be opened the content becomes empty, so no key is found.
    if (converter == reinterpret_cast<iconv_t>(-1)) return {};
    std::string result;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        // iconv advances in and out and shrinks both counts; E2BIG only means the 1024-byte buffer
        // filled, so what was written is appended and the loop continues.
        std::size_t rc = iconv(converter, &in, &inLeft, &out, &outLeft);
        result.append(buffer, static_cast<std::size_t>(out - buffer));
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A byte that is not GB18030 either: skip it and go on with the rest.
            ++in;
            --inLeft;
        }
    }
    iconv_close(converter);
    return result;
}

std::string_view Trim(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\v\f";
    std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Cuts after maxChars code points; the text is well-formed UTF-8 here.
std::string CutToChars(std::string_view text, std::size_t maxChars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only ASCII and lead bytes count as characters, and the cut falls at the start of
        // character maxChars+1, e.g. maxChars 2 on "aéb" returns "aé".
        bool startsCharacter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (startsCharacter && chars++ == maxChars) return std::string(text.substr(0, i));
    }
    return std::string(text);
}

std::string_view LookUp(std::string_view content, std::string_view section, std::string_view key) {
    bool inSection = false;
    while (!content.empty()) {
        std::size_t end = content.find('\n');
        std::string_view line = Trim(content.substr(0, end));
        content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            std::size_t close = line.find(']');
            // A header without ']' matches no section, so its keys are skipped until the next
            // matching header.
            inSection = close != std::string_view::npos &&
                        EqualsIgnoreCase(Trim(line.substr(1, close - 1)), section);
            continue;
        }
        std::size_t equals = line.find('=');
        if (!inSection || equals == std::string_view::npos) continue;
        // Returning at the first match makes the first occurrence win; keys before any header
        // never match, because inSection starts false.
        if (EqualsIgnoreCase(Trim(line.substr(0, equals)), key))
            return Unquote(Trim(line.substr(equals + 1)));
    }
    return {};
}

}  // namespace

std::string ReadProfileString(const std::string& path, const std::string& section,
                              const std::string& key) {
    // An empty key would match a line "=text" and turn every empty text into that text.
    if (Trim(key).empty()) return {};
    std::string content;
    if (!ReadWholeFile(path, content)) return {};
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (std::string_view(content).starts_with(kByteOrderMark))
        content.erase(0, kByteOrderMark.size());
    else if (!IsValidUtf8(content))
        content = Gb18030ToUtf8(content);
    // Whatever the file held, what leaves here is well-formed UTF-8.
    std::string value = LocalToUtf8(std::string(LookUp(content, Trim(section), Trim(key))));
    return CutToChars(value, kMaxProfileValueChars);
}
