#include "http/http_connection.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/debug_trace.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kConnectTimeoutMs = 1000;
constexpr int kSendTimeoutMs = 1000;
constexpr milliseconds kLookupTimeout(5000);
constexpr milliseconds kCancelSlice(50);
constexpr std::size_t kPieceBytes = 64 * 1024;

enum class Wait { kReady, kTimedOut, kDeadline, kCancelled, kFailed };

CgiFailure FailureOf(Wait wait, CgiFailure otherwise) {
    switch (wait) {
        case Wait::kReady:
            return CgiFailure::kNone;
        case Wait::kDeadline:
            return CgiFailure::kDeadline;
        case Wait::kCancelled:
            return CgiFailure::kCancelled;
        default:
            return otherwise;
    }
}

// Waits up to timeoutMs, and no longer than the call's deadline, for `events` on the socket, in
// slices that let a cancel through.
Wait WaitFor(int fd, short events, int timeoutMs, CgiDeadline deadline, const CgiCancel* cancel) {
    const auto timeout = Clock::now() + milliseconds(std::max(timeoutMs, 0));
    const auto end = std::min(timeout, deadline);
    for (;;) {
        if (cancel && cancel->IsCancelled()) return Wait::kCancelled;
        const auto left = std::chrono::ceil<milliseconds>(end - Clock::now());
        pollfd entry{fd, events, 0};
        const int ready =
            poll(&entry, 1, static_cast<int>(std::clamp(left, {}, kCancelSlice).count()));
        if (ready > 0) return Wait::kReady;
        if (ready < 0 && errno != EINTR) return Wait::kFailed;
        if (ready == 0 && left.count() <= 0)
            return end < timeout ? Wait::kDeadline : Wait::kTimedOut;
    }
}

// Letters, digits, '-', '.' and '_': anything else is no host name and is not looked up.
bool CanBeHostName(std::string_view host) {
    return !host.empty() && host.size() <= 253 && std::ranges::all_of(host, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.' || c == '_';
    });
}

// One name lookup, shared by the thread that runs it and the call that waits for it.
struct Lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::optional<in_addr> address;
};

// The first IPv4 address of the name. The resolver cannot be interrupted, so it runs on a thread
// of its own; the call waits for it at most kLookupTimeout, and a cancel or the deadline ends
// the wait at once. A lookup left behind finishes by itself and frees what it holds.
CgiFailure LookUp(const std::string& host, CgiDeadline deadline, const CgiCancel* cancel,
                  in_addr& address) {
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, host] {
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* found = nullptr;
            std::optional<in_addr> result;
            if (getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found != nullptr)
                result = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
            if (found) freeaddrinfo(found);
            const std::lock_guard lock(lookup->mutex);
            lookup->address = result;
            lookup->done = true;
            lookup->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return CgiFailure::kUnreachable;  // no thread to look the name up on
    }
    const auto end = std::min(Clock::now() + kLookupTimeout, deadline);
    std::unique_lock lock(lookup->mutex);
    while (!lookup->done) {
        if (cancel && cancel->IsCancelled()) return CgiFailure::kCancelled;
        const auto now = Clock::now();
        if (now >= end) return end == deadline ? CgiFailure::kDeadline : CgiFailure::kUnreachable;
        lookup->finished.wait_for(lock, std::min<Clock::duration>(end - now, kCancelSlice));
    }
    if (!lookup->address) return CgiFailure::kUnreachable;
    address = *lookup->address;
    return CgiFailure::kNone;
}

// Dotted IPv4 text as it stands, else the first IPv4 address of the name; no reverse lookup.
CgiFailure Resolve(const char* host, CgiDeadline deadline, const CgiCancel* cancel,
                   in_addr& address) {
    if (inet_pton(AF_INET, host, &address) == 1) return CgiFailure::kNone;
    if (!CanBeHostName(host)) return CgiFailure::kUnreachable;
    return LookUp(host, deadline, cancel, address);
}

CgiFailure Connect(int fd, const sockaddr_in& peer, CgiDeadline deadline, const CgiCancel* cancel) {
    if (connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0)
        return CgiFailure::kNone;
    if (errno != EINPROGRESS) return CgiFailure::kUnreachable;
    const Wait wait = WaitFor(fd, POLLOUT, kConnectTimeoutMs, deadline, cancel);
    if (wait != Wait::kReady) return FailureOf(wait, CgiFailure::kUnreachable);
    int error = 0;
    socklen_t length = sizeof error;
    const bool made = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    return made ? CgiFailure::kNone : CgiFailure::kUnreachable;
}

CgiFailure SendAll(int fd, std::string_view request, CgiDeadline deadline,
                   const CgiCancel* cancel) {
    for (std::size_t sent = 0; sent < request.size();) {
        const Wait wait = WaitFor(fd, POLLOUT, kSendTimeoutMs, deadline, cancel);
        if (wait != Wait::kReady) return FailureOf(wait, CgiFailure::kUnreachable);
        const ssize_t count = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return CgiFailure::kUnreachable;
        if (count > 0) sent += static_cast<std::size_t>(count);
    }
    return CgiFailure::kNone;
}

CgiFailure Receive(int fd, int timeoutMs, CgiDeadline deadline, const CgiCancel* cancel,
                   AnswerReader& answer) {
    std::vector<char> piece(kPieceBytes);
    for (;;) {
        const Wait wait = WaitFor(fd, POLLIN, timeoutMs, deadline, cancel);
        if (wait == Wait::kTimedOut) return CgiFailure::kNone;
        if (wait != Wait::kReady) return FailureOf(wait, CgiFailure::kNoAnswer);
        // One byte beyond the limit is enough to know the answer does not fit.
        const std::size_t room = std::min(piece.size(), kMaxAnswerBytes + 1 - answer.Text().size());
        const ssize_t count = recv(fd, piece.data(), room, 0);
        if (count == 0) return CgiFailure::kNone;
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            DebugTrace("Line-%d receive error %d", __LINE__, errno);
            return CgiFailure::kNoAnswer;
        }
        answer.Add(std::string_view(piece.data(), static_cast<std::size_t>(count)));
        if (answer.Text().size() > kMaxAnswerBytes) return CgiFailure::kTooLarge;
        // A camera that keeps the connection open after a complete answer costs no time-out.
        if (answer.Length() == AnswerLength::kComplete) return CgiFailure::kNone;
    }
}

}  // namespace

CgiFailure FetchAnswer(const char* host, uint16_t port, std::string_view request, int timeoutMs,
                       CgiDeadline deadline, const CgiCancel* cancel, AnswerReader& answer) {
    answer = AnswerReader();
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    if (const CgiFailure failure = Resolve(host, deadline, cancel, peer.sin_addr);
        failure != CgiFailure::kNone) {
        DebugTrace("Line-%d no address for %s", __LINE__, host);
        return failure;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return CgiFailure::kUnreachable;
    CgiFailure failure = Connect(fd, peer, deadline, cancel);
    if (failure != CgiFailure::kNone)
        DebugTrace("Line-%d no connection to %s:%u", __LINE__, host, unsigned{port});
    if (failure == CgiFailure::kNone) failure = SendAll(fd, request, deadline, cancel);
    if (failure == CgiFailure::kNone) failure = Receive(fd, timeoutMs, deadline, cancel, answer);
    close(fd);
    return failure;
}
