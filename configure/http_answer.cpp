#include "configure/http_answer.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "base/ascii_text.h"

namespace {

constexpr std::size_t kNoPosition = std::string_view::npos;

// One line of the text, without its line end; `next` is where the following line starts, or
// kNoPosition while the line has not ended.
struct Line {
    std::string_view text;
    std::size_t next;
};

Line LineAt(std::string_view text, std::size_t pos) {
    if (pos > text.size()) return {{}, kNoPosition};
    const std::size_t end = text.find('\n', pos);
    if (end == kNoPosition) return {text.substr(pos), kNoPosition};
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return {line, end + 1};
}

bool IsChunked(std::string_view answer) {
    for (std::string_view value : HeaderValues(answer, "Transfer-Encoding")) {
        while (!value.empty()) {
            const std::size_t comma = value.find(',');
            if (EqualsIgnoreCase(TrimBlanks(value.substr(0, comma)), "chunked")) return true;
            value = comma == kNoPosition ? std::string_view() : value.substr(comma + 1);
        }
    }
    return false;
}

std::optional<std::uint64_t> ContentLength(std::string_view answer) {
    for (std::string_view value : HeaderValues(answer, "Content-Length")) {
        std::uint64_t length = 0;
        const char* end = value.data() + value.size();
        const auto [stop, error] = std::from_chars(value.data(), end, length);
        if (error == std::errc() && stop == end) return length;
    }
    return std::nullopt;
}

// The size on a chunk's first line (hexadecimal, perhaps followed by extensions after ';').
std::optional<std::size_t> ChunkSize(std::string_view line) {
    std::size_t size = 0;
    const char* end = line.data() + line.size();
    const auto [stop, error] = std::from_chars(line.data(), end, size, 16);
    if (error != std::errc() || stop == line.data()) return std::nullopt;
    const std::string_view rest = TrimBlanks(std::string_view(stop, end - stop));
    if (!rest.empty() && rest.front() != ';') return std::nullopt;
    return size;
}

// Walks the chunks of a chunked body, appending their data to `data` when given. True when the
// last chunk and the empty line that ends its trailer have arrived. A body that breaks the
// chunk format reads as never complete: then only the camera's close or the time-out ends it.
bool WalkChunks(std::string_view body, std::string* data) {
    std::size_t pos = 0;
    for (;;) {
        const Line sizeLine = LineAt(body, pos);
        if (sizeLine.next == kNoPosition) return false;
        const std::optional<std::size_t> size = ChunkSize(sizeLine.text);
        if (!size) return false;
        pos = sizeLine.next;
        if (*size == 0) {
            for (Line trailer = LineAt(body, pos); trailer.next != kNoPosition;
                 trailer = LineAt(body, trailer.next)) {
                if (trailer.text.empty()) return true;
            }
            return false;
        }
        const std::size_t arrived = std::min(*size, body.size() - pos);
        if (data) data->append(body.substr(pos, arrived));
        if (arrived < *size) return false;
        const Line dataEnd = LineAt(body, pos + *size);
        if (dataEnd.next == kNoPosition || !dataEnd.text.empty()) return false;
        pos = dataEnd.next;
    }
}

}  // namespace

std::size_t FindBodyStart(std::string_view answer, std::size_t searchedUpTo) {
    // The empty line may have begun in the part searched before: back up by its length less one.
    std::size_t pos = answer.find('\n', searchedUpTo >= 3 ? searchedUpTo - 3 : 0);
    for (; pos != kNoPosition; pos = answer.find('\n', pos + 1)) {
        const std::string_view rest = answer.substr(pos + 1);
        if (rest.starts_with('\n')) return pos + 2;
        if (rest.starts_with("\r\n")) return pos + 3;
    }
    return kNoPosition;
}

int StatusCode(std::string_view answer) {
    const std::string_view statusLine = LineAt(answer, 0).text;
    if (!statusLine.starts_with("HTTP/")) return 0;
    const std::size_t blank = statusLine.find(' ');
    if (blank == kNoPosition) return 0;
    const std::string_view code = statusLine.substr(blank + 1, 3);
    int value = 0;
    const auto [stop, error] = std::from_chars(code.data(), code.data() + code.size(), value);
    return error == std::errc() && stop == code.data() + 3 ? value : 0;
}

std::vector<std::string_view> HeaderValues(std::string_view answer, std::string_view name) {
    std::vector<std::string_view> values;
    // The first line is the status line; the head ends at the first empty line.
    for (Line line = LineAt(answer, LineAt(answer, 0).next);
         line.next != kNoPosition && !line.text.empty(); line = LineAt(answer, line.next)) {
        const std::size_t colon = line.text.find(':');
        if (colon != kNoPosition && EqualsIgnoreCase(line.text.substr(0, colon), name))
            values.push_back(TrimBlanks(line.text.substr(colon + 1)));
    }
    return values;
}

AnswerLength CheckLength(std::string_view answer, std::size_t bodyStart) {
    if (bodyStart == kNoPosition) return AnswerLength::kIncomplete;
    const std::string_view body = answer.substr(bodyStart);
    if (IsChunked(answer))
        return WalkChunks(body, nullptr) ? AnswerLength::kComplete : AnswerLength::kIncomplete;
    if (const std::optional<std::uint64_t> length = ContentLength(answer))
        return body.size() >= *length ? AnswerLength::kComplete : AnswerLength::kIncomplete;
    return AnswerLength::kUntilClose;
}

std::string AnswerBody(std::string_view answer) {
    const std::size_t bodyStart = FindBodyStart(answer);
    if (bodyStart == kNoPosition) return std::string(answer);
    const std::string_view body = answer.substr(bodyStart);
    if (!IsChunked(answer)) return std::string(body);
    std::string data;
    WalkChunks(body, &data);
    return data;
}
