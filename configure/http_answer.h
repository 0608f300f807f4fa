#pragma once
// The framing of a camera's HTTP answer as far as the CGI client needs it: where the head ends,
// the status code, header values, whether the announced length has arrived, and the body with
// chunking taken off. Cameras end their lines with CR LF, a few with a bare LF; both are read.

#include <cstddef>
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

// `bodyStart` as FindBodyStart gives it.
AnswerLength CheckLength(std::string_view answer, std::size_t bodyStart);

// The body of the answer, de-chunked when it came chunked (as far as the chunks arrived); the
// whole text when the head never ended.
std::string AnswerBody(std::string_view answer);
