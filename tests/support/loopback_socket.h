#pragma once
// TCP and UDP sockets of the tests on 127.0.0.1 only: nothing made with them leaves the machine.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

// A socket of `type` (SOCK_STREAM or SOCK_DGRAM, with further type flags) bound to 127.0.0.1
// on a free port, which it writes to `port`.
inline int BindLoopback(int type, std::uint16_t& port) {
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// A TCP socket bound to 127.0.0.1 on a free port, which it writes to `port`; `flags` are
// further socket type flags (SOCK_NONBLOCK, say).
inline int BindLoopbackTcp(std::uint16_t& port, int flags = 0) {
    return BindLoopback(SOCK_STREAM | flags, port);
}

// The same socket, closed when it goes out of scope.
struct LoopbackSocket {
    std::uint16_t port = 0;
    int fd = BindLoopbackTcp(port);
    ~LoopbackSocket() { close(fd); }
};
