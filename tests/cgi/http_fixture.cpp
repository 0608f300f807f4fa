/*
 * Runs the scripted server on its own thread: the constructor binds and listens before starting
 * the thread, so a client may connect as soon as Port() is known and waits in the backlog until
 * its script's turn. Every wait goes through WaitFor, which polls in short slices and rechecks
 * m_stop, so the destructor's stop flag ends any read, send, gap or keep-open wait within about
 * one slice before the join. The server thread appends requests under m_mutex, and Requests copies
 * them out under the same lock.
 */
#include "tests/cgi/http_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "http/http_answer.h"
#include "tests/support/loopback_socket.h"

namespace {

// The longest a single wait blocks before the stop flag is looked at again.
constexpr int kSliceMs = 10;

}  // namespace

HttpFixture::HttpFixture(std::vector<AnswerScript> scripts) {
    m_listener = BindLoopbackTcp(m_port, SOCK_NONBLOCK);
    listen(m_listener, 8);
    m_thread = std::thread(&HttpFixture::Serve, this, std::move(scripts));
}

HttpFixture::~HttpFixture() {
    // The thread is joined before the listener is closed, so it never polls or accepts on a closed
    // descriptor.
    m_stop = true;
    m_thread.join();
    close(m_listener);
}

std::vector<std::string> HttpFixture::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool HttpFixture::WaitFor(int fd, short events) {
    while (!m_stop) {
        pollfd entry{fd, events, 0};
        // Any event counts, including an error or a hang-up; the recv or send that follows reports
        // which.
        if (poll(&entry, 1, kSliceMs) > 0) return true;
    }
    return false;
}

void HttpFixture::Serve(std::vector<AnswerScript> scripts) {
    for (const AnswerScript& script : scripts) {
        // A stop or a failed accept ends the loop, and the scripts after it are never served.
        if (!WaitFor(m_listener, POLLIN)) return;
        const int fd = accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        const int noDelay = 1;  // every piece goes out in a segment of its own
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        ServeOne(fd, script);
        close(fd);
    }
}

void HttpFixture::ServeOne(int fd, const AnswerScript& script) {
    std::string request;
    char buffer[4096];
    // The head, and the body its Content-Length announces (a POST's).
    auto complete = [&request] {
        // Content-Length is read from the head up to and including its last CRLF. With the empty
        // line at offset 100 and Content-Length: 5, the request is complete at 100 + 4 + 5 = 109
        // bytes; without that header the head alone is enough.
        const std::size_t head = request.find("\r\n\r\n");
        if (head == std::string::npos) return false;
        const auto lengths =
            HeaderValues(std::string_view(request).substr(0, head + 2), "Content-Length");
        const std::size_t body = lengths.empty() ? 0 : std::stoul(std::string(lengths[0]));
        return request.size() >= head + 4 + body;
    };
    while (!complete()) {
        if (!WaitFor(fd, POLLIN)) return;
        const ssize_t count = recv(fd, buffer, sizeof buffer, 0);
        // A close by the client or an error other than EAGAIN ends reading, and whatever arrived
        // is still recorded; EAGAIN just waits again.
        if (count <= 0 && !(count < 0 && errno == EAGAIN)) break;
        if (count > 0) request.append(buffer, static_cast<std::size_t>(count));
    }
    {
        // Recorded before any answer byte is sent, so a client that has read the answer always
        // finds its request in Requests().
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
    }
    for (std::size_t i = 0; i < script.pieces.size(); ++i) {
        // No pause comes before the first piece; a 25 ms gap is slept as 10, 10 and 5 ms, with the
        // stop flag checked between the sleeps.
        for (auto waited = std::chrono::milliseconds(0); i > 0 && waited < script.gap;
             waited += std::chrono::milliseconds(kSliceMs)) {
            if (m_stop) return;
            std::this_thread::sleep_for(
                std::min(script.gap - waited, std::chrono::milliseconds(kSliceMs)));
        }
        const std::string& piece = script.pieces[i];
        for (std::size_t sent = 0; sent < piece.size();) {
            if (!WaitFor(fd, POLLOUT)) return;
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE in the test process; send
            // fails instead and the rest of the answer is dropped.
            const ssize_t count = send(fd, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
            if (count < 0 && errno != EAGAIN) return;  // the client has gone
            if (count > 0) sent += static_cast<std::size_t>(count);
        }
    }
    // The client's further bytes are read and discarded until it closes (recv returns 0), an error
    // occurs or the fixture stops.
    while (script.keepOpen && WaitFor(fd, POLLIN)) {
        const ssize_t count = recv(fd, buffer, sizeof buffer, 0);
        if (count == 0 || (count < 0 && errno != EAGAIN)) return;
    }
}

std::string OkAnswer(std::string_view body, bool withLength) {
    std::string answer = "HTTP/1.1 200 OK\r\nServer: fixture\r\nContent-Type:text/html\r\n";
    // Without the length, the client can find the end of the body only by the close.
    if (withLength) answer += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return answer + "\r\n" + std::string(body);
}

std::vector<std::string> Pieces(std::string_view text, std::size_t size) {
    // A 10-byte text in pieces of 4 gives 4, 4 and 2 bytes; an empty text gives no pieces, so
    // nothing is sent.
    std::vector<std::string> pieces;
    for (std::size_t pos = 0; pos < text.size(); pos += size)
        pieces.emplace_back(text.substr(pos, size));
    return pieces;
}

uint16_t ClosedPort() {
    uint16_t port = 0;
    close(BindLoopbackTcp(port));  // bound, never listening, closed: the port refuses
    return port;
}
