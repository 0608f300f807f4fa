#pragma once
// The framing of a camera's HTTP answer as far as the CGI client needs it: where the head ends,
// the status code, header values, whether the announced length has arrived, and the body with
// chunking taken off. Cameras end their lines with CR LF, a few with a bare LF; both are read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where the body starts: behind the empty line that ends the head (CR LF CR LF, or LF LF), npos
// while that line has not arrived. `searchedUpTo` is the length of the text at an earlier call
// that found nothing, so that an answer read piece by piece is searched only once.
std::size_t FindBodyStart(std::string_view answer, std::size_t searchedUpTo = 0);

// The code of the status line ("HTTP/1.1 401 Unauthorized" gives 401); 0 without one.
int StatusCode(std::string_view answer);

// The values of every header line named `name` (case ignored), blanks around them removed.
std::vector<std::string_view> HeaderValues(std::string_view answer, std::string_view name);

enum class AnswerLength {
    kIncomplete,  // the head, or the body its head announces, has not all arrived
    kComplete,    // Content-Length bytes, or the last chunk and the trailer, have arrived
    kUntilClose,  // the head announces no length: only the camera's close ends the answer
};

// Reads an answer as its pieces arrive, each byte once: the head is searched for its end only
// behind what was searched before, and a chunked body is taken apart where the previous piece
// left it, so that an answer dripping in a byte at a time costs time in proportion to its
// length. A body that breaks the chunk format reads as never complete (then only the camera's
// close or a time-out ends it), with the data of the chunks before the break.
class AnswerReader {
public:
    // The next piece as it arrived. Bytes behind the end of a complete answer are dropped.
    void Add(std::string_view piece);

    AnswerLength Length() const { return m_length; }
    // What arrived, up to the end of the answer once it is complete.
    const std::string& Text() const { return m_text; }
    // The body as far as it arrived: de-chunked, cut at Content-Length; the whole text while the
    // head has not ended.
    std::string_view Body() const;
    // The bytes looked at so far, each search and copy counted: at most a small multiple of the
    // answer's length, however it was cut into pieces.
    std::uint64_t ExaminedBytes() const { return m_examined; }

private:
    enum class Framing { kHead, kLength, kChunked, kClose };
    enum class Chunk { kSizeLine, kData, kDataEnd, kTrailer, kDone, kBroken };

    void ReadHead();
    void ReadChunks();
    // The next line end at or behind m_pos, searching only what no earlier search saw.
    std::size_t FindLineEnd();
    std::string_view LineBefore(std::size_t lineEnd) const;
    void Finish(std::size_t end);

    std::string m_text;
    std::string m_chunkData;
    Framing m_framing = Framing::kHead;
    Chunk m_chunk = Chunk::kSizeLine;
    AnswerLength m_length = AnswerLength::kIncomplete;
    std::size_t m_bodyStart = std::string::npos;
    std::uint64_t m_contentLength = 0;
    std::size_t m_pos = 0;         // where reading resumes
    std::size_t m_searched = 0;    // how far the text was searched for a line end or the head's
    std::size_t m_chunkLeft = 0;   // data bytes of the current chunk still to come
    std::uint64_t m_examined = 0;  // see ExaminedBytes
};

// The body of a whole answer, read at once by AnswerReader.
std::string AnswerBody(std::string_view answer);
