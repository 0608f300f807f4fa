/*
 * Plays the discovery side of every camera in the set from one loop thread. Open binds a multicast
 * and a broadcast listening socket, plus one sender socket per camera bound to that camera's IP.
 * Start plans each answering camera's announcement and starts Loop, which polls both listeners,
 * hands each datagram to HandleDatagram and then sends the answers the schedule has made due.
 * Probes are answered at once or planned through schedule_, with silence_ and crowd_ deciding
 * whether and how far to spread them. Challenge requests and commands go to the wire endpoint of
 * each camera with that id, and authorized commands run through CameraControl. AwaitAnnouncements
 * and Stop run on other threads and use sentOnce_, announcedBy_ and stopping_.
 */
#include "discovery_responder.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <variant>

#include "device_record.h"
#include "ipv4.h"
#include "wire.h"
#include "wire_known.h"

namespace camsim {

namespace {

namespace wire = veskor::wire;

constexpr const char* kMulticastGroup = "239.255.255.250";
constexpr uint16_t kMulticastPort = 12109;
constexpr const char* kBroadcastAddress = "255.255.255.255";
constexpr uint16_t kBroadcastPort = 12222;
// poll waits at most this long, so the loop sees stopping_ within about 200 ms even on a silent
// link.
constexpr int kPollMs = 200;
// 4 << 20 is 4194304 bytes.
constexpr int kReceiveBuffer = 4 << 20;

std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// An empty interface name binds to no device and counts as success.
bool BindToInterface(int fd, const std::string& interface) {
    return interface.empty() || setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, interface.c_str(),
                                           static_cast<socklen_t>(interface.size())) == 0;
}

// Used only in the log line; a command of unknown kind still gets its reply.
const char* KindName(uint32_t kind) {
    switch (kind) {
        case SetNetwork:
            return "SetNetwork";
        case SetPort:
            return "SetPort";
        case SetDeviceName:
            return "SetDeviceName";
        default:
            return "unknown command";
    }
}

// Includes the ids of cameras this responder does not answer for, since it reads every camera in
// the set.
std::vector<std::string> OwnIds(const CameraSet& cameras) {
    std::vector<std::string> ids;
    for (size_t i = 0; i < cameras.Size(); ++i) ids.push_back(cameras.Get(i).settings.id);
    return ids;
}

// Failed, and any value outside the enumeration, fall out of the switch and become a device
// failure.
uint16_t StatusOf(CommandStatus status) {
    switch (status) {
        case CommandStatus::Done:
            return wire::kStatusDone;
        case CommandStatus::BadValue:
            return wire::kStatusBadPayload;
        case CommandStatus::Failed:
            break;
    }
    return wire::kStatusDeviceFailure;
}

}  // namespace

// A sender of -1 means no socket yet; Send stays silent for such a camera until BindSender
// succeeds.
DiscoveryResponder::DiscoveryResponder(CameraSet& cameras, CameraControl& control,
                                       const Behaviour& behaviour, std::string interface)
    : cameras_(cameras),
      control_(control),
      behaviour_(behaviour),
      interface_(std::move(interface)),
      senders_(cameras.Size(), -1),
      crowd_(OwnIds(cameras)),
      schedule_(cameras.Size(), 2),
      silence_(cameras.Size(), 2),
      digests_(cameras.Size()) {
    endpoints_.reserve(cameras.Size());
    for (size_t i = 0; i < cameras.Size(); ++i) {
        // ours_ is false for cameras whose onvif role is Only. Such cameras never announce, never
        // answer probes and never take commands here.
        const CameraSettings s = cameras.Get(i).settings;
        endpoints_.emplace_back(wire::DeviceAccount{s.user, s.password});
        ours_.push_back(s.onvif != OnvifRole::Only);
    }
}

// Stop joins the loop thread first, so no socket is closed while it is still polling or sending.
DiscoveryResponder::~DiscoveryResponder() {
    Stop();
    for (int fd : senders_)
        if (fd >= 0) close(fd);
    for (int fd : {multicast_.fd, broadcast_.fd})
        if (fd >= 0) close(fd);
}

bool DiscoveryResponder::Open(std::string& error) {
    const int on = 1;
    // Bound to the group and the broadcast address themselves: camsim takes no wildcard port.
    multicast_.destination = Ipv4Endpoint(kMulticastGroup, kMulticastPort);
    broadcast_.destination = Ipv4Endpoint(kBroadcastAddress, kBroadcastPort);
    for (Channel* channel : {&multicast_, &broadcast_}) {
        channel->fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (channel->fd < 0) {
            error = SystemError("socket");
            return false;
        }
        setsockopt(channel->fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        setsockopt(channel->fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        // The broadcast answers of all cameras in this namespace come back to this socket: room
        // for a whole burst, so that a probe or command arriving meanwhile is not dropped.
        if (setsockopt(channel->fd, SOL_SOCKET, SO_RCVBUFFORCE, &kReceiveBuffer,
                       sizeof kReceiveBuffer) != 0)
            setsockopt(channel->fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
        if (!BindToInterface(channel->fd, interface_)) {
            error = SystemError("bind to " + interface_);
            return false;
        }
        if (bind(channel->fd, reinterpret_cast<const sockaddr*>(&channel->destination),
                 sizeof channel->destination) != 0) {
            error = SystemError("bind discovery channel");
            return false;
        }
    }
    ip_mreqn membership{};
    membership.imr_multiaddr = multicast_.destination.sin_addr;
    // Index 0 lets the kernel choose the interface. if_nametoindex also returns 0 for an unknown
    // name, which then falls back the same way.
    membership.imr_ifindex =
        interface_.empty() ? 0 : static_cast<int>(if_nametoindex(interface_.c_str()));
    if (setsockopt(multicast_.fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) !=
        0) {
        error = SystemError("join 239.255.255.250");
        return false;
    }
    // Every camera must get its sender or Open fails. Sockets already opened are left for the
    // destructor to close.
    for (size_t i = 0; i < senders_.size(); ++i)
        if (!BindSender(i, error)) return false;
    return true;
}

// Binding to the camera's IP makes its datagrams leave from that address, and fails when the host
// does not hold it. Port 0 lets the kernel pick. Multicast loopback is turned off, but broadcasts
// still reach local listeners. The old socket is replaced only after the new bind succeeds, so a
// failed rebind keeps it.
bool DiscoveryResponder::BindSender(size_t camera, std::string& error) {
    const CameraSettings s = cameras_.Get(camera).settings;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = SystemError("socket");
        return false;
    }
    const int on = 1;
    const int off = 0;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &off, sizeof off);
    sockaddr_in source = Ipv4Endpoint(s.ip.c_str(), 0);
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &source.sin_addr, sizeof source.sin_addr);
    if (!BindToInterface(fd, interface_) ||
        bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) {
        error = SystemError("bind sender to " + s.ip);
        close(fd);
        return false;
    }
    if (senders_[camera] >= 0) close(senders_[camera]);
    senders_[camera] = fd;
    return true;
}

void DiscoveryResponder::Start() {
    // Each camera announces itself once, within its first second on the link.
    const auto now = wire::Clock::now();
    // Each answering camera is planned on the multicast channel somewhere within the window
    // starting now.
    announcedBy_ = now + kAnnounceWindow;
    for (size_t camera = 0; camera < cameras_.Size(); ++camera)
        if (ours_[camera]) schedule_.Plan(camera, multicast_.index, now, kAnnounceWindow);
    thread_ = std::thread(&DiscoveryResponder::Loop, this);
}

// Polls every 10 ms until sentOnce_ reaches the number of answering cameras or the limit passes,
// and returns silently in both cases. With a one-second window, that is at most two seconds after
// Start.
void DiscoveryResponder::AwaitAnnouncements() const {
    const auto ours = static_cast<size_t>(std::count(ours_.begin(), ours_.end(), true));
    // A loop thread far behind on a loaded machine is waited for a second more at most.
    const auto limit = announcedBy_ + kAnnounceWindow;
    while (sentOnce_.load() < ours && wire::Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void DiscoveryResponder::Stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

void DiscoveryResponder::Loop() {
    pollfd fds[2] = {{multicast_.fd, POLLIN, 0}, {broadcast_.fd, POLLIN, 0}};
    // Kept parallel to fds, so index i names the channel of fds[i].
    const Channel* channels[2] = {&multicast_, &broadcast_};
    // One byte more than any valid datagram, so that an oversized one shows as such.
    std::vector<uint8_t> buffer(wire::kMaxDatagramSize + 1);
    while (!stopping_) {
        if (poll(fds, 2, PollTimeoutMs()) > 0) {
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & POLLIN)) continue;
                sockaddr_in from{};
                socklen_t fromLength = sizeof from;
                // With MSG_TRUNC, recvfrom returns the datagram's real length even when it exceeds
                // the buffer, so an oversized datagram is skipped rather than parsed cut short.
                const ssize_t n = recvfrom(fds[i].fd, buffer.data(), buffer.size(), MSG_TRUNC,
                                           reinterpret_cast<sockaddr*>(&from), &fromLength);
                if (n <= 0 || static_cast<size_t>(n) > wire::kMaxDatagramSize) continue;
                const uint64_t source =
                    uint64_t{ntohl(from.sin_addr.s_addr)} << 16 | ntohs(from.sin_port);
                HandleDatagram(*channels[i], std::span(buffer.data(), static_cast<size_t>(n)),
                               source);
            }
        }
        // Runs after every wake-up, also when poll only timed out, so planned answers leave
        // without waiting for traffic.
        SendDueAnswers();
    }
}

// The time to the next planned answer, rounded up to whole milliseconds and clamped to [0, 200].
// An answer due in 37.2 ms gives 38, an overdue one gives 0, and an empty schedule gives 200.
int DiscoveryResponder::PollTimeoutMs() const {
    const auto next = schedule_.Next();
    if (!next) return kPollMs;
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(*next - wire::Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(wait, 0, kPollMs));
}

// Uniform within delay ± jitter, floored at 0. 100 and 30 give 70 to 130 ms; 20 and 50 give 0 to
// 70 ms.
std::chrono::milliseconds DiscoveryResponder::LinkDelay() {
    if (behaviour_.linkDelayMs == 0) return {};
    std::uniform_int_distribution<int> delay(
        std::max(0, behaviour_.linkDelayMs - behaviour_.linkJitterMs),
        behaviour_.linkDelayMs + behaviour_.linkJitterMs);
    return std::chrono::milliseconds(delay(linkRandom_));
}

uint64_t DiscoveryResponder::DigestOf(size_t camera, wire::Clock::time_point now) {
    // Worked out once for all the slices of one search's known answers; a command drops it.
    auto& [at, digest] = digests_[camera];
    // Rebuilt once the cached value is older than kDigestLife; Execute clears the time so the next
    // probe rebuilds it.
    if (now - at > kDigestLife) {
        digest = wire::RecordDigest(MakeRecord(cameras_.Get(camera).settings));
        at = now;
    }
    return digest;
}

void DiscoveryResponder::HandleProbe(const Channel& channel, const wire::Probe& probe,
                                     uint64_t source) {
    // Late answers are planned, not slept for: the loop stays free for commands meanwhile.
    // Over a slow link the probe, one datagram, comes late for every camera alike.
    const auto now = wire::Clock::now();
    // One start time is shared by all cameras, and each planned answer adds its own LinkDelay on
    // top of it.
    const auto start = now + std::chrono::milliseconds(behaviour_.replyDelayMs) + LinkDelay();
    const auto asked = std::chrono::milliseconds(
        std::min<uint16_t>(probe.answerWindowMs, wire::kMaxAnswerWindowMs));
    const bool delayed = behaviour_.replyDelayMs > 0 || behaviour_.linkDelayMs > 0;
    // A pace given by the probe is raised to at least kMinAnswerPaceUs; without one, LinkCrowd's
    // default applies.
    const auto perDevice =
        probe.paceUs ? std::chrono::microseconds(std::max(*probe.paceUs, wire::kMinAnswerPaceUs))
                     : LinkCrowd::kPerDevice;
    for (size_t camera = 0; camera < cameras_.Size(); ++camera) {
        if (!ours_[camera]) continue;
        // When the probe lists known answers, a camera in another slice stays quiet, and a camera
        // the list names is recorded in silence_ for this source and also stays quiet.
        if (probe.known) {
            const auto verdict = wire::Judge(*probe.known, DigestOf(camera, now));
            if (verdict == wire::KnownVerdict::kOtherSlice) continue;
            if (verdict == wire::KnownVerdict::kNamed) {
                silence_.Cover(camera, channel.index, source, now);
                continue;
            }
        } else if (probe.paceUs) {
            silence_.Cover(camera, channel.index, source, now);
        } else if (silence_.Silent(camera, channel.index, source, now)) {
            continue;
        }
        // On a crowded link a camera spreads its answer also when asked for it at once.
        const auto window =
            std::max<wire::Clock::duration>(asked, crowd_.Window(camera, perDevice));
        // Planned when there is a spread window or any configured delay. Otherwise the camera
        // answers at once, unless an answer is already pending on this channel.
        const bool planned = window.count() > 0 || delayed;
        // A pending answer goes to the same address as this one would: it covers it. Its own
        // way back over a slow link is taken before it leaves.
        if (planned)
            schedule_.Plan(camera, channel.index, start + LinkDelay(), window);
        else if (!schedule_.Pending(camera, channel.index))
            Answer(camera, channel);
    }
}

void DiscoveryResponder::SendDueAnswers() {
    const Channel* channels[2] = {&multicast_, &broadcast_};
    // TakeDue returns the entries that are due and removes them, so each is answered once.
    for (const auto& due : schedule_.TakeDue(wire::Clock::now()))
        Answer(due.camera, *channels[due.channel]);
}

void DiscoveryResponder::Answer(size_t camera, const Channel& channel) {
    Send(camera, channel, wire::EncodeAnswer(MakeRecord(cameras_.Get(camera).settings)));
    // sentOnce_ counts only sends for which OwnSent returns true.
    if (crowd_.OwnSent(camera)) ++sentOnce_;
}

void DiscoveryResponder::HandleDatagram(const Channel& channel, std::span<const uint8_t> datagram,
                                        uint64_t source) {
    // Decoded once to route it: a probe is for every camera, the rest name one camera.
    const auto message = wire::Decode(datagram);
    // A datagram that does not decode is dropped without a reply.
    if (!message) return;
    if (const auto* answer = std::get_if<wire::Answer>(&*message)) {
        // Answers heard on the link, this set's own broadcasts among them, only feed crowd_.
        // strnlen is used because the id may fill its field with no NUL.
        crowd_.Heard(std::string_view(answer->record.id,
                                      ::strnlen(answer->record.id, sizeof answer->record.id)));
        return;
    }
    // In this mode nothing but a command gets a reply, probes included. A command for a known id
    // gets a refusal signed with a wrong password, and the real camera never answers it.
    if (behaviour_.forgeRefusals) {
        // A third host on the link: it sees the command go by and claims a refusal first.
        const auto* command = std::get_if<wire::Command>(&*message);
        const auto camera = command ? cameras_.FindById(command->deviceId) : std::nullopt;
        if (!camera) return;
        const CameraSettings settings = cameras_.Get(*camera).settings;
        const wire::DeviceEndpoint forger({settings.user, settings.password + "-forged"});
        Send(*camera, channel,
             forger.BuildReply({*command, false, std::nullopt}, wire::kStatusRefused,
                               MakeRecord(settings)));
        return;
    }
    if (const auto* probe = std::get_if<wire::Probe>(&*message)) {
        HandleProbe(channel, *probe, source);
        return;
    }
    std::vector<size_t> addressed;
    if (const auto* request = std::get_if<wire::ChallengeRequest>(&*message)) {
        // Every clone sharing the id is addressed, and each one answers for itself.
        addressed = cameras_.FindAllById(request->deviceId);
    } else if (const auto* command = std::get_if<wire::Command>(&*message)) {
        addressed = cameras_.FindAllById(command->deviceId);
    }
    std::erase_if(addressed, [&](size_t camera) { return !ours_[camera]; });
    if (addressed.empty()) return;
    // Unlike probe answers, this delay is slept, and it holds up the whole loop.
    if (behaviour_.replyDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(behaviour_.replyDelayMs));
    // One timestamp is shared by all the clones, so their endpoints judge the datagram at the same
    // moment.
    const auto now = wire::Clock::now();
    for (size_t camera : addressed) {
        const DeviceRecord self = MakeRecord(cameras_.Get(camera).settings);
        // The endpoint either hands back a datagram to send or a command to execute; any other
        // result sends nothing.
        auto action = endpoints_[camera].Handle(datagram, self, now);
        if (auto* out = std::get_if<wire::Outgoing>(&action))
            Send(camera, channel, out->datagram);
        else if (auto* request = std::get_if<wire::CommandRequest>(&action))
            Execute(camera, *request, channel);
    }
}

// A changed id or MAC alters OpaqueBytes, so a SetNetwork built from an older answer gets a bad
// payload status. After an IP change the sender is rebound so replies leave from the new address.
// A failed rebind is only logged: the status stays Done and the old socket is kept.
uint16_t DiscoveryResponder::Carry(size_t camera, const wire::CommandBody& body) {
    if (const auto* network = std::get_if<wire::NetworkSettings>(&body)) {
        const CameraSettings before = cameras_.Get(camera).settings;
        // The camera's own bytes come back unchanged from its answer, or the command is not
        // meant for this camera as it is now.
        if (network->opaque != OpaqueBytes(before)) return wire::kStatusBadPayload;
        const auto status = control_.SetNetwork(
            camera, {network->ip, network->mask, network->gateway, network->dhcp});
        std::string error;
        if (status == CommandStatus::Done && cameras_.Get(camera).settings.ip != before.ip &&
            !BindSender(camera, error))
            std::fprintf(stderr, "camsim: %s\n", error.c_str());
        return StatusOf(status);
    }
    if (const auto* port = std::get_if<wire::PortSetting>(&body))
        return StatusOf(control_.SetPort(camera, port->port));
    // Any body that is neither network nor port settings is read as a name setting.
    return StatusOf(control_.SetName(camera, std::get<wire::NameSetting>(body).name));
}

void DiscoveryResponder::Execute(size_t camera, const wire::CommandRequest& request,
                                 const Channel& channel) {
    // Cleared for every command, refused ones included, so the next probe recomputes the digest
    // from the current settings.
    digests_[camera].first = {};
    uint16_t status = wire::kStatusRefused;
    if (request.authorized)
        status = request.body ? Carry(camera, *request.body)
                              : static_cast<uint16_t>(wire::kStatusBadPayload);
    // Read after the command, so the reply shows the state it left behind.
    const CameraSettings now = cameras_.Get(camera).settings;
    DeviceRecord after = MakeRecord(now);
    // Every reply names the address the camera holds now: the wizard reads it after a DHCP
    // change from whichever reply comes first.
    std::snprintf(after.takenIp, sizeof after.takenIp, "%s", now.ip.c_str());
    std::vector<uint8_t> reply;
    // The reply is signed with a wrong password, so a client that checks replies should reject it.
    if (behaviour_.badReplyProof) {
        const wire::DeviceEndpoint forger({now.user, now.password + "-forged"});
        reply = forger.BuildReply(request, status, after);
    } else {
        reply = endpoints_[camera].BuildReply(request, status, after);
    }
    std::fprintf(stderr, "camsim: %s %s: %u\n", now.id.c_str(), KindName(request.command.kind),
                 status);
    Send(camera, channel, reply);
}

void DiscoveryResponder::Send(size_t camera, const Channel& channel,
                              const std::vector<uint8_t>& datagram) {
    // A camera with no sender socket sends nothing.
    if (senders_[camera] < 0) return;
    sendto(senders_[camera], datagram.data(), datagram.size(), 0,
           reinterpret_cast<const sockaddr*>(&channel.destination), sizeof channel.destination);
}

}  // namespace camsim
