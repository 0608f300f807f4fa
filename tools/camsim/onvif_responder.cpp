/*
 * Answers WS-Discovery for the cameras marked ONVIF. Open creates one UDP socket bound to the
 * multicast group and joins it. Start sends each camera's Hello and runs Loop on a thread, which
 * answers each matching Probe once per camera; Stop ends the thread and sends the Byes. Replies
 * and announcements never use the listening socket: SendFrom opens a socket per message, bound to
 * that camera's address. The camera list is fixed at construction, but each camera's settings are
 * read again for every message.
 */
#include "onvif_responder.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

#include "ipv4.h"
#include "onvif/onvif_reader.h"
#include "onvif_messages.h"

namespace camsim {

namespace {

constexpr const char* kGroup = "239.255.255.250";
constexpr uint16_t kPort = 3702;
constexpr int kPollMs = 200;

bool AsksForUs(const DiscoveryMessage& probe) {
    // A probe that names no types asks for every device, so it is answered too.
    if (probe.probeTypes.empty()) return true;
    return std::any_of(probe.probeTypes.begin(), probe.probeTypes.end(), [](const std::string& t) {
        return t == "NetworkVideoTransmitter" || t == "Device";
    });
}

}  // namespace

OnvifResponder::OnvifResponder(CameraSet& cameras, std::string interface, bool ephemeralPort)
    : cameras_(cameras), interface_(std::move(interface)), sourcePort_(ephemeralPort ? 0 : kPort) {
    for (size_t i = 0; i < cameras.Size(); ++i)
        if (cameras.Get(i).settings.onvif != OnvifRole::None) onvif_.push_back(i);
}

OnvifResponder::~OnvifResponder() {
    Stop();
    if (listener_ >= 0) close(listener_);
}

bool OnvifResponder::Needed(const CameraSet& cameras) {
    for (size_t i = 0; i < cameras.Size(); ++i)
        if (cameras.Get(i).settings.onvif != OnvifRole::None) return true;
    return false;
}

bool OnvifResponder::Open(std::string& error) {
    const auto fail = [&](const std::string& what) {
        error = what + ": " + std::strerror(errno);
        return false;
    };
    listener_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return fail("socket");
    const int on = 1;
    // Lets other programs that listen for WS-Discovery bind the same port.
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (!interface_.empty() &&
        setsockopt(listener_, SOL_SOCKET, SO_BINDTODEVICE, interface_.c_str(),
                   static_cast<socklen_t>(interface_.size())) != 0)
        return fail("bind WS-Discovery to " + interface_);
    // Bound to the group itself: camsim takes no wildcard port.
    const sockaddr_in group = Ipv4Endpoint(kGroup, kPort);
    // Binding to the group address rather than the wildcard keeps datagrams sent to other
    // addresses on port 3702 out of this socket.
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&group), sizeof group) != 0)
        return fail("bind 239.255.255.250:3702");
    ip_mreqn membership{};
    membership.imr_multiaddr = group.sin_addr;
    // Index 0 leaves the choice of interface to the kernel.
    membership.imr_ifindex =
        interface_.empty() ? 0 : static_cast<int>(if_nametoindex(interface_.c_str()));
    if (setsockopt(listener_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0)
        return fail("join 239.255.255.250 for WS-Discovery");
    return true;
}

void OnvifResponder::Start() {
    Announce(true);
    thread_ = std::thread(&OnvifResponder::Loop, this);
}

void OnvifResponder::Stop() {
    // The exchange makes Stop do its work only once, whether it is called directly or from the
    // destructor.
    if (stopping_.exchange(true)) return;
    // Loop sees stopping_ within one poll timeout, so the join waits about 200 ms at most, plus
    // one round of answers.
    if (thread_.joinable()) thread_.join();
    Announce(false);
}

void OnvifResponder::Announce(bool hello) {
    const sockaddr_in group = Ipv4Endpoint(kGroup, kPort);
    for (size_t camera : onvif_) {
        const CameraSettings settings = cameras_.Get(camera).settings;
        SendFrom(settings, group, hello ? OnvifHello(settings) : OnvifBye(settings));
    }
}

void OnvifResponder::Loop() {
    std::vector<char> buffer(kOnvifMaxDatagram + 1);
    pollfd fd{listener_, POLLIN, 0};
    while (!stopping_) {
        // The short timeout is what lets the loop notice stopping_; a timeout or a poll error just
        // goes round again.
        if (poll(&fd, 1, kPollMs) <= 0) continue;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        // With MSG_TRUNC, recvfrom returns the datagram's full length even when it exceeds the
        // buffer. The one spare byte and the check below therefore drop any datagram larger than
        // kOnvifMaxDatagram instead of reading a cut one.
        const ssize_t n = recvfrom(listener_, buffer.data(), buffer.size(), MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&from), &length);
        if (n <= 0 || static_cast<size_t>(n) > kOnvifMaxDatagram) continue;
        const auto message = ReadDiscoveryMessage(std::span(buffer.data(), static_cast<size_t>(n)));
        if (!message || message->kind != DiscoveryKind::kProbe || !AsksForUs(*message)) continue;
        for (size_t camera : onvif_) {
            const CameraSettings settings = cameras_.Get(camera).settings;
            // Probe answers go unicast to the sender's address and port, one per ONVIF camera.
            SendFrom(settings, from, OnvifProbeMatches(settings, message->messageId));
        }
    }
}

// A socket per message, bound to the camera's address as it is now (our search may move it):
// each camera answers from its own address also when several share the namespace. Port 3702 is
// WS-Discovery's shared port (listeners on the group, other programs), hence SO_REUSEADDR.
void OnvifResponder::SendFrom(const CameraSettings& camera, const sockaddr_in& to,
                              const std::string& text) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    // With sourcePort_ 0, the system picks a port for this socket.
    const sockaddr_in source = Ipv4Endpoint(camera.ip.c_str(), sourcePort_);
    const int ttl = 1;
    const int off = 0;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &source.sin_addr, sizeof source.sin_addr);
    // TTL 1 keeps multicast on the local link; with loop off, the host's own group members, this
    // responder's listener among them, do not get the message back.
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &off, sizeof off);
    const bool bound =
        (interface_.empty() || setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, interface_.c_str(),
                                          static_cast<socklen_t>(interface_.size())) == 0) &&
        bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) == 0;
    // If binding to the device or to the address fails, nothing is sent and no error is reported.
    if (bound)
        sendto(fd, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    close(fd);
}

}  // namespace camsim
