#pragma once
// The WS-Discovery side of the device search: sends Probes through the chosen adapter and
// hears the ProbeMatches that answer them and the Hello and Bye announcements of ONVIF devices
// on that adapter. A ProbeMatch counts only when it relates to a probe sent here; Hello and Bye
// are taken as announcements. No widget is touched: accepted messages go to a sink on the
// client's own receiving thread.

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "onvif/onvif_message.h"

// The probe socket's own port. ProbeMatches come unicast to it, from the device's port 3702 or
// from an ephemeral one, and a host firewall cannot tie them to the probe, which went to the
// group: a fixed port is one the firewall rules (packaging/) can open, whatever port the device
// answers from. Below the system's ephemeral range, so no passing socket holds it.
constexpr std::uint16_t kOnvifProbePort = 12110;

// Where probes leave from and go to, and where announcements are heard.
struct OnvifEndpoints {
    sockaddr_in source{};    // the adapter's address, port kOnvifProbePort (0: any)
    sockaddr_in probeTo{};   // 239.255.255.250:3702, or a loopback address in tests
    sockaddr_in listen{};    // 239.255.255.250:3702, or a loopback address in tests
    bool multicast = false;  // join the group on the adapter; probes with TTL 1
};

// The group on the adapter with IPv4 address `adapterAddress`; false when it is no address.
bool OnvifOnAdapter(const std::string& adapterAddress, OnvifEndpoints& where);
// Everything on 127.0.0.1, for tests: probes to `probePort`, announcements heard on
// `listenPort`.
OnvifEndpoints OnvifOnLoopback(std::uint16_t probePort, std::uint16_t listenPort);

class OnvifDiscovery {
public:
    using Sink = std::function<void(const DiscoveryMessage&)>;

    OnvifDiscovery() = default;
    ~OnvifDiscovery();
    OnvifDiscovery(const OnvifDiscovery&) = delete;
    OnvifDiscovery& operator=(const OnvifDiscovery&) = delete;

    // Opens the probe and the announcement sockets; false with the system's reason in `error`.
    // Only the group and loopback addresses are accepted as destinations. When the source port
    // is taken (another Orvane searching through the same adapter), the probe socket takes a
    // port the system chooses, and Notice() says what that means for a firewall.
    bool Open(const OnvifEndpoints& where, std::string& error);
    // Empty, or why the probe socket is not on the port asked for and what it is on instead.
    const std::string& Notice() const { return m_notice; }
    // Starts the receiving thread, which hands every accepted message to `sink`.
    void Start(Sink sink);
    // Sends one Probe with a fresh MessageID (any thread); false when it could not be sent.
    bool Probe();
    // Ends the receiving thread: afterwards no call of the sink runs or will run.
    void Stop();

    // How many recent probes a ProbeMatch may answer.
    static constexpr std::size_t kRememberedProbes = 64;

private:
    bool BindProbeSocket(sockaddr_in source, std::string& error);
    void Receive();
    bool Accept(const DiscoveryMessage& message);

    int m_probeSocket = -1;
    int m_listenSocket = -1;
    int m_wakeFd = -1;  // ends the receiving thread's wait when it is stopped
    sockaddr_in m_probeTo{};
    std::string m_notice;
    Sink m_sink;
    std::mutex m_sentMutex;
    std::deque<std::string> m_sent;  // MessageIDs of the latest probes
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
};
