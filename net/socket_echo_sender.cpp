#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>

#include "net/icmp_packet.h"
#include "net/system_sources.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<std::uint16_t> g_nextSequence{1};

struct EchoSocket {
    int fd = -1;
    bool raw = false;   // raw sockets see the IP header and every ICMP packet of the host
    int pingError = 0;  // why the ping socket was refused
    ~EchoSocket() {
        if (fd >= 0) close(fd);
    }
};

// A ping socket needs no privilege where the system's ping group range admits us; a raw socket
// needs the right to open one.
EchoSocket OpenEchoSocket() {
    EchoSocket echo;
    echo.fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (echo.fd < 0) {
        echo.pingError = errno;
        echo.fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        echo.raw = true;
    }
    return echo;
}

// The identifier the request goes out with: ping sockets get theirs from the kernel, which
// also filters the answers by it.
std::uint16_t SocketIdentifier(const EchoSocket& echo) {
    if (echo.raw) return static_cast<std::uint16_t>(getpid());
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(echo.fd, reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
}

std::uint32_t ElapsedMs(Clock::time_point since) {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

std::uint32_t StatusOfSocketError(int error) {
    if (error == ENETUNREACH) return kEchoNetUnreachable;
    if (error == EHOSTUNREACH) return kEchoHostUnreachable;
    return kEchoAnswered;
}

}  // namespace

EchoResult SocketEchoSender::SendEcho(std::uint32_t address, std::uint32_t timeoutMs) {
    EchoResult result;
    const EchoSocket echo = OpenEchoSocket();
    if (echo.fd < 0) {
        // The ping socket's refusal is the one that matters: a raw socket is for root only.
        // EACCES from it means the ping group range leaves this user out.
        result.error =
            echo.pingError == EACCES ? EchoError::kNotInPingGroups : EchoError::kNoSocket;
        result.systemError = echo.pingError;
        return result;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = address;
    const std::uint16_t sequence = g_nextSequence.fetch_add(1);
    std::uint16_t identifier = echo.raw ? SocketIdentifier(echo) : 0;
    const auto request = BuildEchoRequest(identifier, sequence);

    const auto start = Clock::now();
    if (sendto(echo.fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&peer),
               sizeof peer) < 0) {
        result.systemError = errno;
        result.status = StatusOfSocketError(errno);
        if (result.status == kEchoAnswered) result.error = EchoError::kSendFailed;
        return result;
    }
    if (!echo.raw) identifier = SocketIdentifier(echo);

    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd entry{echo.fd, POLLIN, 0};
        const int ready = poll(&entry, 1, std::max<int>(static_cast<int>(left.count()), 0));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        std::uint8_t packet[1500];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t length = recvfrom(echo.fd, packet, sizeof packet, MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
        // Late answers to earlier requests and other hosts' packets are passed over.
        if (length < 0 && StatusOfSocketError(errno) != kEchoAnswered) {
            result.status =
                StatusOfSocketError(errno);  // the network reported the host unreachable
            result.roundTripMs = ElapsedMs(start);
            return result;
        }
        if (length > 0 && from.sin_addr.s_addr == address &&
            IsEchoReplyTo(packet, static_cast<std::size_t>(length), echo.raw, identifier,
                          sequence)) {
            result.roundTripMs = ElapsedMs(start);
            return result;
        }
        if (left.count() <= 0) break;
    }
    result.status = kEchoTimedOut;
    result.roundTripMs = ElapsedMs(start);
    return result;
}
