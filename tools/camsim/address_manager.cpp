/*
 * Adds and removes IPv4 addresses on one interface by sending RTM_NEWADDR or RTM_DELADDR requests
 * over a NETLINK_ROUTE socket and asking for an acknowledgement. Open first turns on
 * promote_secondaries for the interface and sets a receive timeout. Each request takes the next
 * sequence number. The reply loop reads until it finds the NLMSG_ERROR message with that number,
 * which reports either success (code 0) or an errno. Add and Remove differ only in message type,
 * flags and the one error code they count as success.
 */
#include "address_manager.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace camsim {

namespace {

// NLMSG_OK with the remaining length compared as a number that stays signed: NLMSG_NEXT may
// take it below zero, and the macro's mixed comparison is one compilers warn about.
bool FitsReply(const nlmsghdr* message, int length) {
    return length >= static_cast<int>(sizeof(nlmsghdr)) && message->nlmsg_len >= sizeof(nlmsghdr) &&
           static_cast<int64_t>(message->nlmsg_len) <= length;
}

void AppendAttribute(nlmsghdr* message, unsigned short type, const void* data, size_t size) {
    // Places the attribute at the aligned end of the message and then grows nlmsg_len past it; the
    // caller's buffer must have room, here 256 bytes for a header, an ifaddrmsg and at most three
    // 8-byte attributes.
    auto* attribute = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(message) +
                                                NLMSG_ALIGN(message->nlmsg_len));
    attribute->rta_type = type;
    attribute->rta_len = static_cast<unsigned short>(RTA_LENGTH(size));
    std::memcpy(RTA_DATA(attribute), data, size);
    message->nlmsg_len = NLMSG_ALIGN(message->nlmsg_len) + RTA_ALIGN(attribute->rta_len);
}

}  // namespace

std::unique_ptr<AddressManager> AddressManager::Open(const std::string& interface,
                                                     std::string& error) {
    // if_nametoindex gives 0 for an unknown name.
    const unsigned ifindex = if_nametoindex(interface.c_str());
    if (ifindex == 0) {
        error = "no interface " + interface;
        return nullptr;
    }
    // Cameras share one adapter: when the camera holding the subnet's first (primary) address
    // moves away, the others' addresses must stay instead of going with it.
    const std::string promote = "/proc/sys/net/ipv4/conf/" + interface + "/promote_secondaries";
    if (std::FILE* file = std::fopen(promote.c_str(), "w")) {
        const bool written = std::fputs("1", file) >= 0;
        // fclose flushes the buffered "1", so its result is checked as well as that of fputs.
        if (std::fclose(file) != 0 || !written) {
            error = "cannot set " + promote;
            return nullptr;
        }
    } else {
        error = "cannot open " + promote + ": " + std::strerror(errno);
        return nullptr;
    }
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        error = std::string("netlink: ") + std::strerror(errno);
        return nullptr;
    }
    // With a 2-second receive timeout, a lost reply makes recv fail with an error instead of
    // blocking Request forever.
    timeval timeout{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // new rather than make_unique, because the constructor is private.
    return std::unique_ptr<AddressManager>(new AddressManager(fd, ifindex));
}

AddressManager::~AddressManager() {
    close(fd_);
}

bool AddressManager::Add(uint32_t ip, int prefixLength, std::string& error) {
    // With NLM_F_EXCL the kernel reports EEXIST for an address that is already there, which
    // Request counts as success.
    return Request(RTM_NEWADDR, NLM_F_CREATE | NLM_F_EXCL, ip, prefixLength, EEXIST, error);
}

bool AddressManager::Remove(uint32_t ip, int prefixLength, std::string& error) {
    // Deleting an absent address yields EADDRNOTAVAIL, also counted as success.
    return Request(RTM_DELADDR, 0, ip, prefixLength, EADDRNOTAVAIL, error);
}

bool AddressManager::Request(int type, int flags, uint32_t ip, int prefixLength, int toleratedError,
                             std::string& error) {
    // Zeroed, so every header field not set below is 0.
    alignas(nlmsghdr) char buffer[256] = {};
    auto* message = reinterpret_cast<nlmsghdr*>(buffer);
    message->nlmsg_len = NLMSG_LENGTH(sizeof(ifaddrmsg));
    message->nlmsg_type = static_cast<unsigned short>(type);
    message->nlmsg_flags = static_cast<unsigned short>(NLM_F_REQUEST | NLM_F_ACK | flags);
    message->nlmsg_seq = ++sequence_;
    auto* address = static_cast<ifaddrmsg*>(NLMSG_DATA(message));
    address->ifa_family = AF_INET;
    address->ifa_prefixlen = static_cast<unsigned char>(prefixLength);
    address->ifa_index = ifindex_;
    const uint32_t local = htonl(ip);
    const uint32_t hostBits = prefixLength >= 32 ? 0 : (0xffffffffu >> prefixLength);
    const uint32_t broadcast = htonl(ip | hostBits);
    AppendAttribute(message, IFA_LOCAL, &local, sizeof local);
    AppendAttribute(message, IFA_ADDRESS, &local, sizeof local);
    // Only additions carry the broadcast attribute.
    if (type == RTM_NEWADDR) AppendAttribute(message, IFA_BROADCAST, &broadcast, sizeof broadcast);

    // A zeroed nl_pid addresses the kernel.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(fd_, buffer, message->nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) < 0) {
        error = std::string("netlink send: ") + std::strerror(errno);
        return false;
    }
    alignas(nlmsghdr) char reply[4096];
    // Keeps reading until the acknowledgement for this sequence arrives, skipping messages with
    // another sequence number or of another type.
    for (;;) {
        const ssize_t n = recv(fd_, reply, sizeof reply, 0);
        if (n < 0) {
            error = std::string("netlink receive: ") + std::strerror(errno);
            return false;
        }
        int length = static_cast<int>(n);
        for (auto* h = reinterpret_cast<nlmsghdr*>(reply); FitsReply(h, length);
             h = NLMSG_NEXT(h, length)) {
            if (h->nlmsg_seq != sequence_ || h->nlmsg_type != NLMSG_ERROR) continue;
            // The kernel's error field is a negated errno, and 0 in a plain acknowledgement.
            const int code = -static_cast<nlmsgerr*>(NLMSG_DATA(h))->error;
            if (code == 0 || code == toleratedError) return true;
            error = std::string("netlink: ") + std::strerror(code);
            return false;
        }
    }
}

}  // namespace camsim
