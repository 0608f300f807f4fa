#include "channel_socket.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "local_interface.h"

namespace veskor {
namespace {

bool SetIntOption(int fd, int level, int name, int value) {
    return setsockopt(fd, level, name, &value, sizeof value) == 0;
}

// Room for the answers of a few hundred cameras to one probe: they arrive as one burst, and
// what does not fit in the socket is lost until the next probe. Forcing past the system's
// limit needs privileges; without them the system's maximum is taken.
constexpr int kReceiveBuffer = 1 << 20;

void ReserveReceiveBuffer(int fd) {
    if (!SetIntOption(fd, SOL_SOCKET, SO_RCVBUFFORCE, kReceiveBuffer))
        (void)SetIntOption(fd, SOL_SOCKET, SO_RCVBUF, kReceiveBuffer);
}

bool IsLoopback(in_addr address) {
    return (ntohl(address.s_addr) >> 24) == 127;
}

}  // namespace

ChannelSocket::ChannelSocket(int fd, Kind kind, sockaddr_in destination)
    : m_fd(fd), m_kind(kind), m_destination(destination) {}

ChannelSocket::~ChannelSocket() {
    ::close(m_fd);
}

std::unique_ptr<ChannelSocket> ChannelSocket::Open(const char* address, int port) {
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    if (address == nullptr || port < 1 || port > 65535 ||
        inet_pton(AF_INET, address, &destination.sin_addr) != 1) {
        return nullptr;
    }
    destination.sin_port = htons(static_cast<std::uint16_t>(port));

    Kind kind;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (IN_MULTICAST(ntohl(destination.sin_addr.s_addr))) {
        kind = Kind::Multicast;
        local.sin_port = destination.sin_port;
    } else if (destination.sin_addr.s_addr == htonl(INADDR_BROADCAST)) {
        kind = Kind::Broadcast;
        local.sin_port = destination.sin_port;
    } else if (IsLoopback(destination.sin_addr)) {
        kind = Kind::Loopback;
        local.sin_addr = destination.sin_addr;
    } else {
        return nullptr;
    }

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    std::unique_ptr<ChannelSocket> channel(new ChannelSocket(fd, kind, destination));
    if (!SetIntOption(fd, SOL_SOCKET, SO_REUSEADDR, 1) ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        return nullptr;
    }
    ReserveReceiveBuffer(fd);
    if (kind == Kind::Broadcast && !SetIntOption(fd, SOL_SOCKET, SO_BROADCAST, 1)) return nullptr;
    if (kind == Kind::Multicast) {
        // Discovery stays on the link.
        if (!SetIntOption(fd, IPPROTO_IP, IP_MULTICAST_TTL, 1)) return nullptr;
        for (unsigned index : MulticastInterfaces()) channel->JoinGroupOn(index);
    }
    return channel;
}

void ChannelSocket::JoinGroupOn(unsigned interfaceIndex) {
    if (m_kind != Kind::Multicast) return;
    ip_mreqn request{};
    request.imr_multiaddr = m_destination.sin_addr;
    request.imr_ifindex = static_cast<int>(interfaceIndex);
    // Already a member there, or the interface went away: either way nothing to do.
    (void)setsockopt(m_fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request);
}

std::size_t ChannelSocket::ReceiveWaiting(std::span<Received> slots) {
    // One system call for a whole batch: a burst of answers drains several times faster.
    constexpr std::size_t kMaxBatch = 64;
    const std::size_t count = std::min(slots.size(), kMaxBatch);
    std::array<iovec, kMaxBatch> parts{};
    std::array<mmsghdr, kMaxBatch> messages{};
    for (std::size_t i = 0; i < count; ++i) {
        parts[i] = {slots[i].bytes.data(), slots[i].bytes.size()};
        messages[i].msg_hdr.msg_iov = &parts[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    const int received =
        ::recvmmsg(m_fd, messages.data(), static_cast<unsigned>(count), MSG_DONTWAIT, nullptr);
    if (received <= 0) return 0;
    for (int i = 0; i < received; ++i) {
        const bool cut = (messages[i].msg_hdr.msg_flags & MSG_TRUNC) != 0;
        slots[i].size = cut ? slots[i].bytes.size() + 1 : messages[i].msg_len;
    }
    return static_cast<std::size_t>(received);
}

bool ChannelSocket::Send(std::span<const std::uint8_t> datagram) {
    iovec part{const_cast<std::uint8_t*>(datagram.data()), datagram.size()};
    msghdr message{};
    message.msg_name = &m_destination;
    message.msg_namelen = sizeof m_destination;
    message.msg_iov = &part;
    message.msg_iovlen = 1;

    // Naming the interface and source per packet lets broadcast and multicast leave also on a
    // PC without a default route, where a plain send finds no route.
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))]{};
    const auto chosen = m_kind == Kind::Loopback ? std::nullopt : ChosenInterface();
    if (chosen) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = IPPROTO_IP;
        header->cmsg_type = IP_PKTINFO;
        header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_ifindex = static_cast<int>(chosen->index);
        info.ipi_spec_dst = chosen->source;
        std::memcpy(CMSG_DATA(header), &info, sizeof info);
    }
    const ssize_t sent = ::sendmsg(m_fd, &message, 0);
    return sent == static_cast<ssize_t>(datagram.size());
}

}  // namespace veskor
