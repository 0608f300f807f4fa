/*
 * Sends one request to a camera and reads its answer over a socket opened for that request. The
 * host is resolved to IPv4, a non-blocking socket is connected, the whole request is sent, and the
 * answer is read until the camera closes, the length announced in its head arrives, or no new data
 * comes within the time-out. Every wait goes through WaitFor, which polls in slices of at most 50
 * ms and checks the cancel flag before each slice. The steps run in order, each only after the one
 * before it succeeded, and the socket is closed after the last.
 */
#include "configure/cgi_connection.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "base/debug_trace.h"
#include "configure/http_answer.h"

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kSendTimeoutMs = 1000;
constexpr int kCancelSliceMs = 50;
constexpr std::size_t kPieceBytes = 64 * 1024;

// The outcome of one WaitFor call; callers map it to their own CgiFailure.
enum class Wait { kReady, kTimedOut, kCancelled, kFailed };

// Waits up to timeoutMs for `events` on the socket, in slices that let a cancel through.
Wait WaitFor(int fd, short events, int timeoutMs, const CgiCancel* cancel) {
    using Clock = std::chrono::steady_clock;
    // A negative time-out counts as zero, so the socket is still polled once without waiting. With
    // 120 ms the slices are 50, 50 and 20, then a final zero poll with nothing left gives
    // kTimedOut.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        if (cancel && cancel->IsCancelled()) return Wait::kCancelled;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd entry{fd, events, 0};
        const int ready =
            poll(&entry, 1, static_cast<int>(std::clamp<long long>(left, 0, kCancelSliceMs)));
        if (ready > 0) return Wait::kReady;
        // An interrupted poll loops again, with the time left measured afresh.
        if (ready < 0 && errno != EINTR) return Wait::kFailed;
        // An empty slice before the deadline only passes control back to the cancel check at the
        // top.
        if (ready == 0 && left <= 0) return Wait::kTimedOut;
    }
}

// Letters, digits, '-', '.' and '_': anything else is no host name and is not looked up.
bool CanBeHostName(std::string_view host) {
    // 253 bytes is the longest host name DNS text allows.
    return !host.empty() && host.size() <= 253 && std::ranges::all_of(host, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.' || c == '_';
    });
}

// Dotted IPv4 text as it stands, else the first IPv4 address of the name; no reverse lookup.
bool Resolve(const char* host, in_addr& address) {
    // Dotted IPv4 text is taken as it stands and never reaches the resolver.
    if (inet_pton(AF_INET, host, &address) == 1) return true;
    if (!CanBeHostName(host)) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return false;
    // The address is copied out before the list is freed, and only the first result is used.
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

// The socket is non-blocking, so connect normally reports EINPROGRESS. Writability within 1000 ms
// then ends the wait, and SO_ERROR tells whether the connection was made. A time-out or a poll
// error reads as unreachable.
CgiFailure Connect(int fd, const sockaddr_in& peer, const CgiCancel* cancel) {
    if (connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0)
        return CgiFailure::kNone;
    if (errno != EINPROGRESS) return CgiFailure::kUnreachable;
    switch (WaitFor(fd, POLLOUT, kConnectTimeoutMs, cancel)) {
        case Wait::kCancelled:
            return CgiFailure::kCancelled;
        case Wait::kReady: {
            int error = 0;
            socklen_t length = sizeof error;
            const bool made =
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
            return made ? CgiFailure::kNone : CgiFailure::kUnreachable;
        }
        default:
            return CgiFailure::kUnreachable;
    }
}

// Each partial send waits again for writability, with a fresh 1000 ms, so a slow camera may take
// longer than 1000 ms in all. MSG_NOSIGNAL turns a closed peer into an error return rather than
// SIGPIPE.
CgiFailure SendAll(int fd, std::string_view request, const CgiCancel* cancel) {
    for (std::size_t sent = 0; sent < request.size();) {
        const Wait wait = WaitFor(fd, POLLOUT, kSendTimeoutMs, cancel);
        if (wait == Wait::kCancelled) return CgiFailure::kCancelled;
        if (wait != Wait::kReady) return CgiFailure::kUnreachable;
        const ssize_t count = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return CgiFailure::kUnreachable;
        if (count > 0) sent += static_cast<std::size_t>(count);
    }
    return CgiFailure::kNone;
}

// A time-out with no new data and a close by the camera both count as success, so `answer` may be
// partial or empty. bodyStart is kept once found, so the head is searched only until its end is
// seen.
CgiFailure Receive(int fd, int timeoutMs, const CgiCancel* cancel, std::string& answer) {
    std::vector<char> piece(kPieceBytes);
    std::size_t bodyStart = std::string::npos;
    for (;;) {
        const Wait wait = WaitFor(fd, POLLIN, timeoutMs, cancel);
        if (wait == Wait::kTimedOut) return CgiFailure::kNone;
        if (wait == Wait::kCancelled) return CgiFailure::kCancelled;
        if (wait == Wait::kFailed) return CgiFailure::kNoAnswer;
        // One byte beyond the limit is enough to know the answer does not fit.
        const std::size_t room = std::min(piece.size(), kMaxAnswerBytes + 1 - answer.size());
        const ssize_t count = recv(fd, piece.data(), room, 0);
        if (count == 0) return CgiFailure::kNone;
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            DebugTrace("Line-%d receive error %d", __LINE__, errno);
            return CgiFailure::kNoAnswer;
        }
        // The length before this piece lets FindBodyStart search only the new bytes, backing up a
        // little.
        const std::size_t searchedUpTo = answer.size();
        answer.append(piece.data(), static_cast<std::size_t>(count));
        if (answer.size() > kMaxAnswerBytes) return CgiFailure::kTooLarge;
        if (bodyStart == std::string::npos) bodyStart = FindBodyStart(answer, searchedUpTo);
        // A camera that keeps the connection open after a complete answer costs no time-out.
        if (CheckLength(answer, bodyStart) == AnswerLength::kComplete) return CgiFailure::kNone;
    }
}

}  // namespace

CgiFailure FetchAnswer(const char* host, uint16_t port, std::string_view request, int timeoutMs,
                       const CgiCancel* cancel, std::string& answer) {
    // Cleared first, so after a failure `answer` holds only bytes of this call.
    answer.clear();
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    if (!Resolve(host, peer.sin_addr)) {
        DebugTrace("Line-%d no address for %s", __LINE__, host);
        return CgiFailure::kUnreachable;
    }
    // The socket must be non-blocking for Connect and every WaitFor to work by polling.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return CgiFailure::kUnreachable;
    CgiFailure failure = Connect(fd, peer, cancel);
    if (failure != CgiFailure::kNone)
        DebugTrace("Line-%d no connection to %s:%u", __LINE__, host, unsigned{port});
    if (failure == CgiFailure::kNone) failure = SendAll(fd, request, cancel);
    if (failure == CgiFailure::kNone) failure = Receive(fd, timeoutMs, cancel, answer);
    close(fd);
    return failure;
}
