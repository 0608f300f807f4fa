// A camera's answer read piece by piece as it arrives: however the same answer is cut into
// pieces, the reader finds the same length state, the same de-chunked body and the same end as
// a plain reading of the whole text, and looks at each byte a bounded number of times.
//
// The first byte picks the sizes of the pieces; the rest is the answer. Besides those pieces,
// every answer is also read a byte at a time and, when short, in every cut into two pieces.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/ascii_text.h"
#include "fuzz_check.h"
#include "http/http_answer.h"

namespace {

constexpr std::size_t kNone = std::string_view::npos;

struct Reading {
    AnswerLength length;
    std::string body;
    std::string text;
};

// The next line of `text` from `pos` without its line end, and where the line after it starts.
std::optional<std::pair<std::string_view, std::size_t>> NextLine(std::string_view text,
                                                                 std::size_t pos) {
    const std::size_t end = text.find('\n', pos);
    if (end == kNone) return std::nullopt;
    std::string_view line = text.substr(pos, end - pos);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return std::pair{line, end + 1};
}

bool Chunked(std::string_view answer) {
    for (std::string_view value : HeaderValues(answer, "Transfer-Encoding")) {
        for (std::size_t start = 0; start <= value.size();) {
            const std::size_t comma = std::min(value.find(',', start), value.size());
            if (EqualsIgnoreCase(TrimBlanks(value.substr(start, comma - start)), "chunked"))
                return true;
            start = comma + 1;
        }
    }
    return false;
}

// The whole answer at once, the chunks walked from the start: the reading the reader must match.
Reading ReadWhole(std::string_view answer) {
    const std::size_t lf = answer.find("\n\n");
    const std::size_t crlf = answer.find("\n\r\n");
    const std::size_t bodyStart =
        std::min(lf == kNone ? kNone : lf + 2, crlf == kNone ? kNone : crlf + 3);
    if (bodyStart == kNone)
        return {AnswerLength::kIncomplete, std::string(answer), std::string(answer)};
    const std::string_view body = answer.substr(bodyStart);
    if (Chunked(answer)) {
        std::string data;
        std::size_t pos = 0;
        for (;;) {
            const auto sizeLine = NextLine(body, pos);
            if (!sizeLine) break;
            std::size_t size = 0;
            const std::string_view line = sizeLine->first;
            const auto [stop, error] =
                std::from_chars(line.data(), line.data() + line.size(), size, 16);
            const std::string_view rest = TrimBlanks(line.substr(stop - line.data()));
            if (error != std::errc() || stop == line.data() || (!rest.empty() && rest[0] != ';'))
                break;
            pos = sizeLine->second;
            if (size == 0) {
                for (auto trailer = NextLine(body, pos); trailer;
                     trailer = NextLine(body, trailer->second)) {
                    if (trailer->first.empty()) {
                        const std::size_t end = bodyStart + trailer->second;
                        return {AnswerLength::kComplete, data, std::string(answer.substr(0, end))};
                    }
                }
                break;
            }
            data.append(body.substr(pos, size));
            if (body.size() - pos < size) break;
            const auto dataEnd = NextLine(body, pos + size);
            if (!dataEnd || !dataEnd->first.empty()) break;
            pos = dataEnd->second;
        }
        return {AnswerLength::kIncomplete, data, std::string(answer)};
    }
    for (std::string_view value : HeaderValues(answer, "Content-Length")) {
        std::uint64_t length = 0;
        const auto [stop, error] =
            std::from_chars(value.data(), value.data() + value.size(), length);
        if (error != std::errc() || stop != value.data() + value.size()) continue;
        if (body.size() < length)
            return {AnswerLength::kIncomplete, std::string(body), std::string(answer)};
        return {AnswerLength::kComplete, std::string(body.substr(0, length)),
                std::string(answer.substr(0, bodyStart + length))};
    }
    return {AnswerLength::kUntilClose, std::string(body), std::string(answer)};
}

void CheckPieces(std::string_view answer, const Reading& whole, std::size_t first,
                 std::size_t size) {
    AnswerReader reader;
    reader.Add(answer.substr(0, first));
    for (std::size_t pos = first; pos < answer.size(); pos += size)
        reader.Add(answer.substr(pos, size));
    FUZZ_CHECK(reader.Length() == whole.length);
    FUZZ_CHECK(reader.Body() == whole.body);
    FUZZ_CHECK(reader.Text() == whole.text);
    // The head's end is searched with a look back of three bytes; everything else once.
    FUZZ_CHECK(reader.ExaminedBytes() <= 6 * answer.size() + 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view answer(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Reading whole = ReadWhole(answer);
    CheckPieces(answer, whole, answer.size(), 1);
    CheckPieces(answer, whole, 0, 1);
    CheckPieces(answer, whole, data[0] % 7, 1 + data[0] / 7);
    if (answer.size() <= 256)
        for (std::size_t cut = 1; cut < answer.size(); ++cut)
            CheckPieces(answer, whole, cut, answer.size());
    return 0;
}
