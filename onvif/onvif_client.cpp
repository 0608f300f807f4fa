#include "onvif/onvif_client.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <vector>

#include "base/debug_trace.h"
#include "onvif/onvif_probe.h"
#include "onvif/onvif_reader.h"

namespace {

constexpr const char* kGroup = "239.255.255.250";
constexpr std::uint16_t kDiscoveryPort = 3702;

sockaddr_in Endpoint(in_addr address, std::uint16_t port) {
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_addr = address;
    endpoint.sin_port = htons(port);
    return endpoint;
}

// Used only with fixed literals; text that does not parse would leave the zero address.
in_addr Address(const char* text) {
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return address;
}

bool IsLoopback(const sockaddr_in& endpoint) {
    return (ntohl(endpoint.sin_addr.s_addr) >> 24) == 127;
}

// Compares both the address and the port in network byte order.
bool IsGroup(const sockaddr_in& endpoint) {
    return endpoint.sin_addr.s_addr == Address(kGroup).s_addr &&
           endpoint.sin_port == htons(kDiscoveryPort);
}

std::string SystemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool SetOption(int fd, int level, int name, const void* value, socklen_t size) {
    return setsockopt(fd, level, name, value, size) == 0;
}

}  // namespace

// Returns false and leaves `where` untouched unless the text is dotted IPv4. Probes leave from the
// adapter on kOnvifProbePort, and the listen address is the group itself, so announcements are
// heard.
bool OnvifOnAdapter(const std::string& adapterAddress, OnvifEndpoints& where) {
    in_addr adapter{};
    if (inet_pton(AF_INET, adapterAddress.c_str(), &adapter) != 1) return false;
    where.source = Endpoint(adapter, kOnvifProbePort);
    where.probeTo = Endpoint(Address(kGroup), kDiscoveryPort);
    where.listen = where.probeTo;
    where.multicast = true;
    return true;
}

// Source port 0 lets the system pick the sending port.
OnvifEndpoints OnvifOnLoopback(std::uint16_t probePort, std::uint16_t listenPort) {
    OnvifEndpoints where;
    where.source = Endpoint(Address("127.0.0.1"), 0);
    where.probeTo = Endpoint(Address("127.0.0.1"), probePort);
    where.listen = Endpoint(Address("127.0.0.1"), listenPort);
    return where;
}

// Stops first, so the thread no longer polls descriptors that are about to be closed.
OnvifDiscovery::~OnvifDiscovery() {
    Stop();
    for (int fd : {m_probeSocket, m_listenSocket, m_wakeFd})
        if (fd >= 0) ::close(fd);
}

bool OnvifDiscovery::Open(const OnvifEndpoints& where, std::string& error) {
    // The multicast flag must agree with the addresses: a multicast request aimed at loopback
    // fails both checks.
    const bool loopback = !where.multicast && IsLoopback(where.probeTo) && IsLoopback(where.listen);
    const bool group = where.multicast && IsGroup(where.probeTo) && IsGroup(where.listen);
    if (!loopback && !group) {
        error = "WS-Discovery goes to 239.255.255.250:3702 or to a loopback address only";
        return false;
    }
    m_probeTo = where.probeTo;
    m_probeSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    m_listenSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // A socket opened before a failure stays in its member, and the destructor closes it.
    if (m_probeSocket < 0 || m_listenSocket < 0) {
        error = SystemError("socket");
        return false;
    }
    if (!BindProbeSocket(where.source, error)) return false;
    const int on = 1;
    // Lets the listen address be bound while other sockets that also set this option hold the same
    // port.
    SetOption(m_listenSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(m_listenSocket, reinterpret_cast<const sockaddr*>(&where.listen),
               sizeof where.listen) != 0) {
        error = SystemError("bind the announcement socket");
        return false;
    }
    if (where.multicast) {
        // One ip_mreqn serves both the outgoing interface and the membership; imr_address picks
        // the adapter by its address.
        ip_mreqn request{};
        request.imr_multiaddr = where.listen.sin_addr;
        request.imr_address = where.source.sin_addr;
        const int ttl = 1;  // discovery stays on the link
        // With loop off, the host's own probes are not delivered back to its sockets.
        const int loop = 0;
        if (!SetOption(m_probeSocket, IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof request) ||
            !SetOption(m_probeSocket, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) ||
            !SetOption(m_probeSocket, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop)) {
            error = SystemError("multicast on the adapter");
            return false;
        }
        // Only what arrives on this adapter: by default a socket hears the group on every
        // adapter where any socket of the system joined it.
        const int own = 0;
        if (!SetOption(m_listenSocket, IPPROTO_IP, IP_MULTICAST_ALL, &own, sizeof own) ||
            !SetOption(m_listenSocket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request)) {
            error = SystemError("join 239.255.255.250 on the adapter");
            return false;
        }
    }
    return true;
}

// Probes leave from the adapter's own address, so the matches come back through it. The port
// is held alone (no SO_REUSEADDR or SO_REUSEPORT): of two sockets sharing it, each unicast
// match would reach only one, so a second search through the adapter takes another port.
bool OnvifDiscovery::BindProbeSocket(sockaddr_in source, std::string& error) {
    const auto bindTo = [this](const sockaddr_in& local) {
        return ::bind(m_probeSocket, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    };
    if (bindTo(source)) return true;
    if (errno != EADDRINUSE || source.sin_port == 0) {
        error = SystemError("bind to the adapter");
        return false;
    }
    // The wanted port is saved for the notice before the second bind lets the system choose a
    // port.
    const unsigned wanted = ntohs(source.sin_port);
    source.sin_port = 0;
    if (!bindTo(source)) {
        error = SystemError("bind to the adapter");
        return false;
    }
    // Reads back the port the system chose, so the notice can name it.
    socklen_t length = sizeof source;
    ::getsockname(m_probeSocket, reinterpret_cast<sockaddr*>(&source), &length);
    char address[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &source.sin_addr, address, sizeof address);
    m_notice = "UDP port " + std::to_string(wanted) + " on " + address +
               " is in use (another Orvane search?), so WS-Discovery answers come to port " +
               std::to_string(ntohs(source.sin_port)) +
               ", which the package's firewall rules do not open: behind a host firewall only "
               "devices that answer from port 3702 are heard";
    DebugTrace("Line-%d %s", __LINE__, m_notice.c_str());
    return true;
}

// Call after Open. The sink is moved in before the thread starts, and m_stopping is reset so the
// loop runs. The eventfd is made only when none exists yet.
void OnvifDiscovery::Start(Sink sink) {
    m_sink = std::move(sink);
    m_stopping = false;
    if (m_wakeFd < 0) m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread(&OnvifDiscovery::Receive, this);
}

// The id is recorded before sending, so a match that arrives at once already finds it. Once m_sent
// holds more than kRememberedProbes ids, the oldest is dropped. Returns true only when the whole
// datagram went out.
bool OnvifDiscovery::Probe() {
    if (m_probeSocket < 0) return false;
    const std::string id = NewMessageId();
    {
        std::lock_guard lock(m_sentMutex);
        m_sent.push_back(id);
        if (m_sent.size() > kRememberedProbes) m_sent.pop_front();
    }
    const std::string text = ProbeText(id);
    return ::sendto(m_probeSocket, text.data(), text.size(), 0,
                    reinterpret_cast<const sockaddr*>(&m_probeTo),
                    sizeof m_probeTo) == static_cast<ssize_t>(text.size());
}

void OnvifDiscovery::Stop() {
    m_stopping = true;
    // Wakes the receiving thread at once: a program that ends waits for it.
    const std::uint64_t one = 1;
    // Adds 1 to the eventfd counter, which makes it readable for the poll in Receive; the result
    // of the write is ignored.
    if (m_wakeFd >= 0) (void)!::write(m_wakeFd, &one, sizeof one);
    if (m_thread.joinable()) m_thread.join();
}

// Hello and Bye always pass. ProbeMatches pass only when RelatesTo names one of the remembered
// probes, so answers to other searches are dropped, and so are Probes.
bool OnvifDiscovery::Accept(const DiscoveryMessage& message) {
    switch (message.kind) {
        case DiscoveryKind::kHello:
        case DiscoveryKind::kBye:
            return true;
        case DiscoveryKind::kProbeMatches: {
            std::lock_guard lock(m_sentMutex);
            return !message.relatesTo.empty() &&
                   std::find(m_sent.begin(), m_sent.end(), message.relatesTo) != m_sent.end();
        }
        case DiscoveryKind::kProbe:
            break;
    }
    return false;
}

void OnvifDiscovery::Receive() {
    // One byte more than the largest datagram read, so that a longer one shows as such.
    std::vector<char> buffer(kOnvifMaxDatagram + 1);
    // Without the wake descriptor (none could be made) a stop is seen within a poll step.
    pollfd fds[3] = {
        {m_probeSocket, POLLIN, 0}, {m_listenSocket, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    while (!m_stopping) {
        // Waits without limit when the wake descriptor exists, or 100 ms otherwise. A timeout or
        // error loops back to check m_stopping.
        if (::poll(fds, 3, m_wakeFd >= 0 ? -1 : 100) <= 0) continue;
        // Reading the eventfd resets its counter, so the next poll blocks again.
        if (fds[2].revents & POLLIN) {
            std::uint64_t count = 0;
            (void)!::read(m_wakeFd, &count, sizeof count);
        }
        for (const pollfd& fd : {fds[0], fds[1]}) {
            if (!(fd.revents & POLLIN)) continue;
            // With MSG_TRUNC, recv returns a datagram's real length even when it is cut short. The
            // check below therefore drops any datagram longer than kOnvifMaxDatagram instead of
            // parsing a truncated one.
            const ssize_t n = ::recv(fd.fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
            if (n <= 0 || static_cast<std::size_t>(n) > kOnvifMaxDatagram) continue;
            const auto message =
                ReadDiscoveryMessage(std::span(buffer.data(), static_cast<std::size_t>(n)));
            // The sink runs on the receiving thread.
            if (message && Accept(*message)) m_sink(*message);
        }
    }
}
