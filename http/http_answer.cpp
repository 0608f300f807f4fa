/*
 * Frames a camera's HTTP answer: free functions find the head's end, the status code and header
 * values in a whole text, and AnswerReader applies them to text arriving in pieces. The reader
 * stays in kHead until the empty line arrives, then picks kChunked, kLength or kClose once, from
 * the head's headers. A chunked body runs through a second state (m_chunk) that copies chunk data
 * into m_chunkData. m_pos and m_searched let every call resume where the previous one stopped, and
 * m_examined counts what was looked at. Finish cuts the text at the answer's end, after which Add
 * drops further pieces.
 */
#include "http/http_answer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include "base/ascii_text.h"

namespace {

// The not-found value of string_view searches, also used as "no position yet".
constexpr std::size_t kNoPosition = std::string_view::npos;

// One line of the text, without its line end; `next` is where the following line starts, or
// kNoPosition while the line has not ended.
struct Line {
    std::string_view text;
    std::size_t next;
};

// A position past the end gives an empty line. A line without '\n' is returned with next =
// kNoPosition, so callers treat it as unfinished. For "ab\r\ncd" at 0 the result is "ab" with next
// 4.
Line LineAt(std::string_view text, std::size_t pos) {
    if (pos > text.size()) return {{}, kNoPosition};
    const std::size_t end = text.find('\n', pos);
    if (end == kNoPosition) return {text.substr(pos), kNoPosition};
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return {line, end + 1};
}

// Each Transfer-Encoding value is split at commas and every element trimmed, so "gzip, Chunked"
// counts as chunked (case ignored).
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

// The first Content-Length value that is wholly decimal digits wins. A sign, trailing text or a
// number beyond 64 bits fails from_chars and the next such header is tried.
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
    // The line must start with a hex digit; from_chars takes no "0x" prefix, so "0x10" reads "0"
    // and then refuses "x10". Blanks, then ';' extensions, may follow: "1a ;name=x" gives 26.
    // Overflow is refused.
    std::size_t size = 0;
    const char* end = line.data() + line.size();
    const auto [stop, error] = std::from_chars(line.data(), end, size, 16);
    if (error != std::errc() || stop == line.data()) return std::nullopt;
    const std::string_view rest = TrimBlanks(std::string_view(stop, end - stop));
    if (!rest.empty() && rest.front() != ';') return std::nullopt;
    return size;
}

}  // namespace

// The empty line's longest form "\n\r\n" may have started up to three bytes before the earlier
// end. After each '\n', an LF gives pos + 2 and CR LF gives pos + 3: "HTTP/1.1 200\r\n\r\nX" finds
// '\n' at 13 and returns 16, the X.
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

// The status line must begin "HTTP/"; the code is read after its first blank.
int StatusCode(std::string_view answer) {
    const std::string_view statusLine = LineAt(answer, 0).text;
    if (!statusLine.starts_with("HTTP/")) return 0;
    const std::size_t blank = statusLine.find(' ');
    if (blank == kNoPosition) return 0;
    // Three digits, then the reason phrase behind a blank, or nothing.
    const std::string_view rest = statusLine.substr(blank + 1);
    // "HTTP/1.1 200" has nothing after the code and "HTTP/1.1 404 Not Found" has a blank at the
    // fourth place; "HTTP/1.1 2000" gives 0.
    if (rest.size() > 3 && rest[3] != ' ') return 0;
    const std::string_view code = rest.substr(0, 3);
    int value = 0;
    const auto [stop, error] = std::from_chars(code.data(), code.data() + code.size(), value);
    // The code counts only when all three characters were consumed, so "20" or "2x0" gives 0.
    return error == std::errc() && stop == code.data() + 3 ? value : 0;
}

// Only lines ended by '\n' count, so a last header line still arriving is not read. The name is
// compared with everything before the first colon untrimmed, so "Name :" does not match. The
// values are views into `answer` and live only as long as its storage.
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

// The steps run in order on the same piece: ReadHead may change the framing, so the bytes behind
// the head are taken for length or chunks in the same call.
void AnswerReader::Add(std::string_view piece) {
    if (m_length == AnswerLength::kComplete) return;
    m_text.append(piece);
    if (m_framing == Framing::kHead) ReadHead();
    if (m_framing == Framing::kLength) {
        // Once enough body bytes are present, Finish cuts the text at bodyStart + contentLength
        // and drops the rest. A length of 0 completes as soon as the head ends.
        const std::uint64_t arrived = m_text.size() - m_bodyStart;
        if (arrived >= m_contentLength) Finish(m_bodyStart + m_contentLength);
    }
    if (m_framing == Framing::kChunked) ReadChunks();
}

// kLength and kClose give the text from the body start; for kLength, Finish has already cut the
// text at the announced length.
std::string_view AnswerReader::Body() const {
    switch (m_framing) {
        case Framing::kHead:
            return m_text;
        case Framing::kChunked:
            return m_chunkData;
        default:
            return std::string_view(m_text).substr(m_bodyStart);
    }
}

// m_examined counts the same window FindBodyStart searches (from three bytes back). m_searched
// then takes the text's length, so the next call backs up only those three bytes.
void AnswerReader::ReadHead() {
    const std::size_t from = m_searched >= 3 ? m_searched - 3 : 0;
    m_examined += m_text.size() - from;
    m_bodyStart = FindBodyStart(m_text, m_searched);
    m_searched = m_text.size();
    if (m_bodyStart == kNoPosition) return;
    // Chunk reading starts at the body, with nothing behind it searched yet.
    m_pos = m_searched = m_bodyStart;
    // Chunked wins over Content-Length when both are present. kLength leaves m_length at
    // kIncomplete until Finish.
    if (IsChunked(m_text)) {
        m_framing = Framing::kChunked;
        m_length = AnswerLength::kIncomplete;
    } else if (const std::optional<std::uint64_t> length = ContentLength(m_text)) {
        m_framing = Framing::kLength;
        m_contentLength = *length;
    } else {
        m_framing = Framing::kClose;
        m_length = AnswerLength::kUntilClose;
    }
}

// The search starts at the later of m_pos and m_searched, so no byte is searched twice. With no
// '\n', m_searched moves to the end so that the next piece is searched only from there.
std::size_t AnswerReader::FindLineEnd() {
    const std::size_t from = std::max(m_pos, m_searched);
    const std::size_t end = m_text.find('\n', from);
    m_searched = end == kNoPosition ? m_text.size() : end;
    m_examined += m_searched - from;
    return end;
}

std::string_view AnswerReader::LineBefore(std::size_t lineEnd) const {
    std::string_view line = std::string_view(m_text).substr(m_pos, lineEnd - m_pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Moves from state to state until the text runs out or kDone or kBroken is reached.
// "5\r\nhello\r\n0\r\n\r\n" gives size 5, data "hello", a CR LF ending, size 0, the trailer state,
// then the empty line and Finish.
void AnswerReader::ReadChunks() {
    for (;;) {
        switch (m_chunk) {
            case Chunk::kSizeLine:
            case Chunk::kTrailer: {
                const std::size_t lineEnd = FindLineEnd();
                if (lineEnd == kNoPosition) return;
                const std::string_view line = LineBefore(lineEnd);
                m_pos = lineEnd + 1;
                if (m_chunk == Chunk::kTrailer) {
                    // The trailer's lines are skipped up to the empty one that ends the answer.
                    if (!line.empty()) break;
                    // Bytes behind the trailer's empty line are dropped.
                    Finish(m_pos);
                    return;
                }
                const std::optional<std::size_t> size = ChunkSize(line);
                // An unreadable size line breaks the body for good: kBroken returns at once on
                // every later call, so the answer never completes.
                m_chunk = !size ? Chunk::kBroken : *size == 0 ? Chunk::kTrailer : Chunk::kData;
                m_chunkLeft = size.value_or(0);
                break;
            }
            case Chunk::kData: {
                // A chunk's data may span pieces: only what arrived is taken, and m_chunkLeft
                // keeps the remainder.
                const std::size_t taken = std::min(m_chunkLeft, m_text.size() - m_pos);
                m_chunkData.append(m_text, m_pos, taken);
                m_examined += taken;
                m_pos += taken;
                m_chunkLeft -= taken;
                if (m_chunkLeft > 0) return;
                m_chunk = Chunk::kDataEnd;
                break;
            }
            case Chunk::kDataEnd: {
                // The data ends in CR LF or LF, nothing else.
                const std::string_view rest = std::string_view(m_text).substr(m_pos);
                // A lone CR waits, since its LF may come in the next piece.
                if (rest.empty() || rest == "\r") return;
                const std::size_t ending = rest.starts_with('\n')     ? 1
                                           : rest.starts_with("\r\n") ? 2
                                                                      : 0;
                m_examined += 2;
                m_pos += ending;
                // Any other byte behind the data breaks the body.
                m_chunk = ending ? Chunk::kSizeLine : Chunk::kBroken;
                break;
            }
            case Chunk::kDone:
            case Chunk::kBroken:
                return;
        }
    }
}

// Used for both length and chunked framing; kDone makes ReadChunks return, and kComplete makes Add
// drop any later piece.
void AnswerReader::Finish(std::size_t end) {
    m_text.resize(end);
    m_chunk = Chunk::kDone;
    m_length = AnswerLength::kComplete;
}

// With a head that never ends, the whole text comes back; a broken chunked body gives the data of
// the chunks before the break.
std::string AnswerBody(std::string_view answer) {
    AnswerReader reader;
    reader.Add(answer);
    return std::string(reader.Body());
}
