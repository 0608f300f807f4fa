/*
 * Serves each camera's web port. The accept thread polls a self-pipe plus every bound listener and
 * hands each accepted socket to a detached thread, which reads the request head, answers it
 * through the camera set or the ONVIF device service, then half-closes, drains and closes. Listen
 * and Restart swap entries of listeners_ under mutex_ and write to the wake pipe so the accept
 * loop rebuilds its poll set. Stop sets stopping_, which every wait loop checks at least once per
 * kSliceMs, joins the accept thread and waits until connections_ is zero. control_ is read by
 * connection threads without the lock, so it is set before Start.
 */
#include "web_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include "cgi_handler.h"
#include "decimal.h"
#include "onvif_device_service.h"

namespace camsim {

namespace {

// Past this many live connections a new one is still accepted, but closed at once instead of being
// left in the backlog.
constexpr int kMaxConnections = 64;
constexpr int kHeadTimeoutMs = 5000;  // a client that dawdles over its request head is dropped
constexpr int kSliceMs = 100;         // how often a waiting connection looks at the stop flag
// The drain after the half-close stops at whichever limit comes first: 200 ms or 64 KiB read.
constexpr int kDrainMs = 200;
constexpr size_t kMaxDrainBytes = 64 * 1024;
constexpr int kFollowUpWaitMs = 1000;  // for the client to take an answer before the camera moves

using Clock = std::chrono::steady_clock;

// Clamped at zero once the deadline has passed, so the result serves both as a loop condition and
// as a poll timeout, where zero returns at once.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// send may take only part of the text, so it loops, retrying on EINTR. MSG_NOSIGNAL turns a closed
// peer into an error instead of SIGPIPE, and a zero return also counts as failure.
bool SendAll(int fd, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// For example, (411, "Length Required") gives "HTTP/1.1 411 Length Required" with an empty body
// and Connection: close.
std::string PlainAnswer(int status, std::string_view reason) {
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

}  // namespace

// Every camera starts with no listener (-1). If the pipe cannot be made, both ends stay -1 and
// Wake writes nothing. The pipe is non-blocking, so a full pipe never blocks Wake and the drain in
// AcceptLoop ends when it is empty.
WebServer::WebServer(CameraSet& cameras, const Behaviour& behaviour)
    : cameras_(cameras), behaviour_(behaviour), listeners_(cameras.Size(), -1) {
    if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe_[0] = wakePipe_[1] = -1;
}

WebServer::~WebServer() {
    Stop();
    for (int fd : listeners_)
        if (fd >= 0) close(fd);
    for (int fd : wakePipe_)
        if (fd >= 0) close(fd);
}

bool WebServer::Listen(size_t camera, const std::string& ip, uint16_t port, std::string& error) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1) {
        error = "not an address: " + ip;
        return false;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const int on = 1;
    // SO_REUSEADDR lets a port that was just closed, as in Restart, be bound again while old
    // connections linger. The socket is non-blocking so that accept4 fails instead of hanging if a
    // client leaves between poll and accept.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 16) != 0) {
        error = ip + ":" + std::to_string(port) + ": " + std::strerror(errno);
        close(fd);
        return false;
    }
    // If bind or listen fails, the old listener stays in place. On success the new descriptor is
    // published under the lock, the accept loop is woken so it drops the old one from its poll
    // set, and only then is the old one closed.
    int old;
    {
        std::lock_guard lock(mutex_);
        old = listeners_[camera];
        listeners_[camera] = fd;
    }
    Wake();
    if (old >= 0) close(old);
    return true;
}

void WebServer::Start() {
    acceptThread_ = std::thread(&WebServer::AcceptLoop, this);
}

// stopping_ is set before the wake, so the loop sees it on its next check. Connection threads are
// detached, so counting connections_ down is the only way to wait for them.
void WebServer::Stop() {
    stopping_ = true;
    Wake();
    if (acceptThread_.joinable()) acceptThread_.join();
    // Connections notice the flag within one slice; do not outlive them.
    while (connections_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// One byte is enough because the accept loop reads the pipe empty. The result is ignored: a full
// pipe already holds a pending wake.
void WebServer::Wake() {
    if (wakePipe_[1] >= 0) {
        const char byte = 1;
        (void)!write(wakePipe_[1], &byte, 1);
    }
}

// Sleeps in slices of at most kSliceMs so a stop is noticed quickly. The +1 keeps the last slice
// from being zero, so the loop reaches the deadline. For 250 ms it sleeps about 100, 100 and 51.
// It returns false whenever stopping_ is set, even after the full wait.
bool WebServer::Pause(int milliseconds) const {
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!stopping_ && Clock::now() < deadline)
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::min(kSliceMs, MillisecondsLeft(deadline) + 1)));
    return !stopping_;
}

// fds[0] is always the wake pipe, and owners maps each later poll entry to its camera index
// (owners[0] is only a placeholder). The set is rebuilt from listeners_ every round. After a wake,
// ready listeners are skipped for that round, but poll reports them again on the next round
// because the readiness persists.
void WebServer::AcceptLoop() {
    std::vector<pollfd> fds;
    std::vector<size_t> owners;
    while (!stopping_) {
        fds.assign(1, pollfd{wakePipe_[0], POLLIN, 0});
        owners.assign(1, 0);
        {
            std::lock_guard lock(mutex_);
            for (size_t i = 0; i < listeners_.size(); ++i) {
                if (listeners_[i] < 0) continue;
                fds.push_back(pollfd{listeners_[i], POLLIN, 0});
                owners.push_back(i);
            }
        }
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (read(wakePipe_[0], drain, sizeof drain) > 0) {
            }
            continue;  // the listener set may have changed: poll the new one
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            // A failed accept, for example because the client already left, is skipped. The
            // connection socket is blocking, so every read on it is guarded by poll.
            const int connection = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            if (connections_ >= kMaxConnections) {
                close(connection);
                continue;
            }
            // Counted here, before the thread exists, and uncounted at the end of Serve, so the
            // limit and Stop both see it at once.
            ++connections_;
            std::thread(&WebServer::Serve, this, connection, owners[i]).detach();
        }
    }
}

// Reads until FindHeadEnd finds the end of the head, the 5 s deadline passes, the peer closes, or
// more than kMaxRequestHeadBytes arrive without an end. Reads are polled in slices so a stop ends
// the wait.
void WebServer::Serve(int connection, size_t camera) {
    std::string head;
    char chunk[1024];
    const auto deadline = Clock::now() + std::chrono::milliseconds(kHeadTimeoutMs);
    size_t headEnd = std::string::npos;
    bool tooLarge = false;
    while (!stopping_ && headEnd == std::string::npos) {
        const int wait = MillisecondsLeft(deadline);
        if (wait == 0) break;
        pollfd pfd{connection, POLLIN, 0};
        const int ready = poll(&pfd, 1, std::min(wait, kSliceMs));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t n = recv(connection, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        head.append(chunk, static_cast<size_t>(n));
        headEnd = FindHeadEnd(head);
        if (headEnd == std::string::npos && head.size() > kMaxRequestHeadBytes) {
            tooLarge = true;
            break;
        }
    }
    std::string answer;
    std::optional<HttpRequest> request;
    if (headEnd != std::string::npos)
        request = ParseRequestHead(std::string_view(head).substr(0, headEnd));
    // The ONVIF path needs a control, a POST to the device path, and a camera with an ONVIF role;
    // the bytes read past the head become the start of its body. ServeOnvif sends its own answer,
    // so answer stays empty here. A head that ended but did not parse, or grew too large, gets
    // AnswerMalformed. A timeout or close before any head gets no answer at all.
    if (request && control_ && request->method == "POST" &&
        TargetPath(request->target) == kOnvifDevicePath &&
        cameras_.Get(camera).settings.onvif != OnvifRole::None) {
        ServeOnvif(connection, camera, *request, head.substr(headEnd));
    } else if (request) {
        answer = cameras_.With(
            camera, [&](SimCamera& cam) { return AnswerRequest(*request, cam, behaviour_); });
    } else if (headEnd != std::string::npos || tooLarge) {
        answer = AnswerMalformed();
    }
    // The delay, the send and the keep-open wait are chained, so a stop during the delay or a
    // failed send skips what follows. In the wait, a poll that is ready but a recv that returns 0
    // or less means the peer closed; any data received is discarded.
    if (!answer.empty() && Pause(behaviour_.httpDelayMs) && SendAll(connection, answer) &&
        behaviour_.keepOpenMs > 0) {
        // A camera that keeps the connection after its answer: hold it until the peer closes.
        const auto until = Clock::now() + std::chrono::milliseconds(behaviour_.keepOpenMs);
        while (!stopping_ && MillisecondsLeft(until) > 0) {
            pollfd pfd{connection, POLLIN, 0};
            if (poll(&pfd, 1, std::min(MillisecondsLeft(until), kSliceMs)) > 0 &&
                recv(connection, chunk, sizeof chunk, 0) <= 0)
                break;
        }
    }
    // Half-close and read what the client still sends, briefly: closing with unread input
    // would reset the connection and could destroy the answer on its way.
    shutdown(connection, SHUT_WR);
    const auto drainUntil = Clock::now() + std::chrono::milliseconds(kDrainMs);
    for (size_t drained = 0; drained < kMaxDrainBytes && MillisecondsLeft(drainUntil) > 0;) {
        pollfd pfd{connection, POLLIN, 0};
        if (poll(&pfd, 1, MillisecondsLeft(drainUntil)) <= 0) break;
        const ssize_t n = recv(connection, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        drained += static_cast<size_t>(n);
    }
    close(connection);
    // Uncounted only after close, so Stop cannot return while the descriptor is still open.
    --connections_;
}

// A body sent without Content-Length, or with Transfer-Encoding, gets 411 because only a declared
// length is read. A length that is not a decimal within 0..kMaxSoapBytes gets 413.
void WebServer::ServeOnvif(int connection, size_t camera, const HttpRequest& request,
                           std::string body) {
    const auto length = request.Header("Content-Length");
    if (!length || request.Header("Transfer-Encoding")) {
        SendAll(connection, PlainAnswer(411, "Length Required"));
        return;
    }
    const auto size = ParseDecimal(*length, 0, static_cast<long>(kMaxSoapBytes));
    if (!size) {
        SendAll(connection, PlainAnswer(413, "Content Too Large"));
        return;
    }
    const auto expected = static_cast<size_t>(*size);
    const auto expect = request.Header("Expect");
    // 100 Continue is sent only when the client asked for it and the body is not yet complete.
    if (expect && EqualsIgnoreCase(*expect, "100-continue") && body.size() < expected)
        SendAll(connection, "HTTP/1.1 100 Continue\r\n\r\n");
    const auto deadline = Clock::now() + std::chrono::milliseconds(kHeadTimeoutMs);
    char chunk[4096];
    // Reads until the declared length arrives, 5 s from here pass, or stop is requested. A peer
    // close or error returns without any answer.
    while (!stopping_ && body.size() < expected && MillisecondsLeft(deadline) > 0) {
        pollfd pfd{connection, POLLIN, 0};
        if (poll(&pfd, 1, std::min(MillisecondsLeft(deadline), kSliceMs)) <= 0) continue;
        const ssize_t n = recv(connection, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        body.append(chunk, static_cast<size_t>(n));
    }
    if (body.size() < expected) return;  // the client gave up, or camsim ends
    // Bytes past the declared length, such as a pipelined next request, are dropped.
    body.resize(expected);
    const OnvifReply reply = AnswerOnvifRequest(request, body, cameras_, camera, *control_,
                                                behaviour_, OnvifDeviceClock(behaviour_));
    if (!Pause(behaviour_.httpDelayMs) || !SendAll(connection, reply.answer)) return;
    const OnvifFollowUp& followUp = reply.followUp;
    // When the reply announces no change, the work ends here. Otherwise the code half-closes and
    // waits up to 1 s for the client to close, so it has the answer before the camera's address or
    // port moves.
    if (!followUp.network && !followUp.port && !followUp.reboot) return;
    // The answer first: wait (briefly) until the client has it and closes, then move.
    shutdown(connection, SHUT_WR);
    const auto closed = Clock::now() + std::chrono::milliseconds(kFollowUpWaitMs);
    while (!stopping_ && MillisecondsLeft(closed) > 0) {
        pollfd pfd{connection, POLLIN, 0};
        if (poll(&pfd, 1, std::min(MillisecondsLeft(closed), kSliceMs)) > 0 &&
            recv(connection, chunk, sizeof chunk, 0) <= 0)
            break;
    }
    // A reboot goes through Restart, which first takes the port away; any other change is applied
    // at once.
    if (followUp.reboot)
        Restart(camera, behaviour_.onvifRebootMs, followUp);
    else
        ApplyOnvifFollowUp(*control_, camera, followUp);
}

// The listener is removed and closed for the reboot time, so connections are refused. A stop
// during the pause leaves the change unapplied. If a listener is set while the change is applied,
// it is kept; otherwise the port is rebound at the camera's current settings, and a failure is
// only printed.
void WebServer::Restart(size_t camera, int milliseconds, const OnvifFollowUp& followUp) {
    int old;
    {
        std::lock_guard lock(mutex_);
        old = listeners_[camera];
        listeners_[camera] = -1;
    }
    Wake();
    if (old >= 0) close(old);
    if (!Pause(milliseconds)) return;
    ApplyOnvifFollowUp(*control_, camera, followUp);
    {
        std::lock_guard lock(mutex_);
        if (listeners_[camera] >= 0) return;  // the change opened it at the new address
    }
    const CameraSettings s = cameras_.Get(camera).settings;
    std::string error;
    if (!Listen(camera, s.ip, s.port, error))
        std::fprintf(stderr, "camsim: %s: web port not back after the reboot: %s\n", s.id.c_str(),
                     error.c_str());
}

}  // namespace camsim
