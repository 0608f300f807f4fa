/*
 * Checks whether a TCP port accepts a connection. It makes a non-blocking connect to a dotted IPv4
 * address, waits on it with poll for at most three seconds, and closes the socket without sending
 * anything.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "net/icmp_echo.h"

namespace {

constexpr auto kConnectLimit = std::chrono::milliseconds(3000);

// Waits until the connecting socket becomes writable or the deadline passes.
bool WaitWritable(int fd, std::chrono::steady_clock::time_point deadline) {
    // The time left is recomputed on each pass, so a poll cut short by a signal (EINTR) resumes
    // with what remains rather than with the full limit.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{fd, POLLOUT, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

}  // namespace

bool CIcmpEcho::TryConnect(const char* address, std::uint16_t port) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    if (!address || inet_pton(AF_INET, address, &peer.sin_addr) != 1) return false;

    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + kConnectLimit;
    bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
    // An immediate success skips the wait, and any connect error other than EINPROGRESS fails at
    // once.
    if (!connected && errno == EINPROGRESS && WaitWritable(fd, deadline)) {
        int error = 0;
        socklen_t length = sizeof error;
        // Writability alone does not mean success: SO_ERROR tells whether the handshake was
        // refused or failed.
        connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    close(fd);
    return connected;
}
