#pragma once
// One HTTP request to a camera over a connection of its own: connect within 1000 ms, send within
// 1000 ms per wait, read the answer until it is complete, close on every path. Every wait looks
// at the caller's CgiCancel at least every 50 ms and ends at the call's deadline. The camera's
// CGI client and the ONVIF device client both go through it.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "http/http_answer.h"

// Far above any survey (a hundred networks take some 20 KB); a larger answer fails the call
// rather than being cut.
inline constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;

// Why the last call of a client failed.
enum class CgiFailure {
    kNone,
    kArguments,     // a record or an argument was missing, or port 0: nothing was sent
    kUnreachable,   // no such host, no connection within 1000 ms, or the request could not go out
    kNoAnswer,      // connected, but the answer did not arrive (time-out or closed empty)
    kRefused,       // the camera answered 401: wrong account
    kRejected,      // the camera answered, but not with an accepted answer ("[Error]", status...)
    kTooLarge,      // the answer passed kMaxAnswerBytes
    kCancelled,     // the caller's CgiCancel was set
    kCheckFailed,   // GetCheckWireless: the camera's check result was not 1
    kDeadline,      // the call ran past its deadline (CgiCallDeadlineMs): a camera that drips
    kBadChallenge,  // the camera's 401 asks for the account with control characters: not answered
};

// However a camera drips its answer, a call (its connections, the second request after a 401
// included) ends by this many milliseconds after it began, with kDeadline: room for three full
// waits of `timeoutMs` (the 401, the head, the body) and the connections.
constexpr long long CgiCallDeadlineMs(int timeoutMs) {
    return 3LL * (timeoutMs > 0 ? timeoutMs : 0) + 2000;
}

// Lets another thread end the calls of every client that holds it: each wait of a call looks at
// it at least every 50 ms, so a cancelled call returns -1 within about 100 ms.
class CgiCancel {
public:
    void Cancel() { m_cancelled.store(true); }
    void Reset() { m_cancelled.store(false); }
    bool IsCancelled() const { return m_cancelled.load(); }

private:
    std::atomic<bool> m_cancelled{false};
};

using CgiDeadline = std::chrono::steady_clock::time_point;

// `host` is dotted IPv4 text, used as it is, or a host name, looked up for IPv4 (a text that
// cannot be a host name never reaches the resolver; the lookup is waited for at most 5 s, and
// a cancel or the deadline ends the wait). `request` is the whole request text. kNone when an
// answer was read: the camera closed, the length its head announced arrived, or `timeoutMs`
// passed without new data; `answer` then holds what arrived, perhaps nothing. Otherwise
// kUnreachable, kNoAnswer (a receive error), kTooLarge, kCancelled or kDeadline.
CgiFailure FetchAnswer(const char* host, uint16_t port, std::string_view request, int timeoutMs,
                       CgiDeadline deadline, const CgiCancel* cancel, AnswerReader& answer);
