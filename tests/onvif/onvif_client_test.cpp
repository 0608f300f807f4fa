// The WS-Discovery client on 127.0.0.1 against a scripted responder: every probe carries a
// fresh MessageID, a ProbeMatch counts only when it relates to a probe sent, Hello and Bye are
// taken as announcements, and what cannot be read is dropped.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "onvif/onvif_client.h"
#include "onvif/onvif_probe.h"
#include "onvif/onvif_reader.h"
#include "onvif/onvif_watch.h"
#include "tests/onvif/onvif_samples.h"
#include "tests/support/loopback_socket.h"

namespace {

using namespace std::chrono_literals;

// The messages the client accepted, as its sink saw them.
class Heard {
public:
    // Runs on the client's receive thread; notify_all wakes any waiting WaitFor.
    void Add(const DiscoveryMessage& message) {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(message);
        m_changed.notify_all();
    }
    // Waits until `count` messages were heard; what was heard by then.
    std::vector<DiscoveryMessage> WaitFor(std::size_t count) {
        std::unique_lock lock(m_mutex);
        // The wait lasts at most 5 s and the predicate guards against spurious wakeups; on timeout
        // the copy returned holds fewer than count, so callers check its size.
        m_changed.wait_for(lock, 5s, [&] { return m_messages.size() >= count; });
        return m_messages;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<DiscoveryMessage> m_messages;
};

// A UDP responder on loopback takes the client's probes and can answer them, and the client hears
// announcements on a second loopback port.
class OnvifClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_responder = BindLoopback(SOCK_DGRAM, m_responderPort);
        // A 2 s receive timeout makes TakeProbe return empty instead of blocking when no probe
        // comes.
        timeval wait{2, 0};
        setsockopt(m_responder, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        const int probe = BindLoopback(SOCK_DGRAM, m_listenPort);  // a free port for announcements
        // Closed again at once: the port is only learned here, and the client binds it in Open.
        close(probe);
        std::string error;
        // Probes go to the responder's port, and announcements are heard on m_listenPort.
        ASSERT_TRUE(m_client.Open(OnvifOnLoopback(m_responderPort, m_listenPort), error)) << error;
        // Start only after Open succeeded; every message the client accepts reaches m_heard.
        m_client.Start([this](const DiscoveryMessage& message) { m_heard.Add(message); });
    }
    void TearDown() override {
        // The client stops before the responder's socket is closed.
        m_client.Stop();
        close(m_responder);
    }

    // The probe the responder received, and where it came from.
    std::optional<DiscoveryMessage> TakeProbe(sockaddr_in& from) {
        // Room for one datagram of up to kOnvifMaxDatagram bytes.
        std::vector<char> buffer(kOnvifMaxDatagram);
        socklen_t length = sizeof from;
        const ssize_t n = recvfrom(m_responder, buffer.data(), buffer.size(), 0,
                                   reinterpret_cast<sockaddr*>(&from), &length);
        // Zero or less means the 2 s timeout ran out or recvfrom failed.
        if (n <= 0) return std::nullopt;
        return ReadDiscoveryMessage(std::span(buffer.data(), static_cast<std::size_t>(n)));
    }

    void SendTo(const sockaddr_in& to, const std::string& text) {
        sendto(m_responder, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
    }

    // The loopback address and port where the client listens for Hello and Bye.
    sockaddr_in Announcements() const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(m_listenPort);
        return to;
    }

    std::uint16_t m_responderPort = 0;
    std::uint16_t m_listenPort = 0;
    int m_responder = -1;
    Heard m_heard;
    OnvifDiscovery m_client;
};

TEST_F(OnvifClientTest, TakesOnlyMatchesToItsOwnProbes) {
    std::set<std::string> ids;
    sockaddr_in from{};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(m_client.Probe());
        const auto probe = TakeProbe(from);
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->kind, DiscoveryKind::kProbe);
        EXPECT_TRUE(probe->messageId.starts_with("urn:uuid:"));
        ids.insert(probe->messageId);
    }
    // Three probes give three distinct MessageIDs.
    EXPECT_EQ(ids.size(), 3u) << "a fresh MessageID per probe";

    using onvif_samples::ProbeMatches;
    // from is the source of the last probe, where the client reads matches; this match relates to
    // a MessageID the client never sent.
    SendTo(from,
           ProbeMatches("urn:uuid:someone-elses-probe", "urn:uuid:stray", "http://127.0.0.9/", ""));
    // This match relates to no message at all.
    SendTo(from, ProbeMatches("", "urn:uuid:unrelated", "http://127.0.0.9/", ""));
    // Unreadable text, which is dropped.
    SendTo(from, "<not xml");
    // The only match that relates to a sent probe: the smallest of the three IDs in the set's
    // order, still one the client sent.
    SendTo(from, ProbeMatches(*ids.begin(), "urn:uuid:cam", "http://127.0.0.8:8080/onvif", ""));
    const auto heard = m_heard.WaitFor(1);
    // Of the four datagrams only the last is accepted.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, DiscoveryKind::kProbeMatches);
    EXPECT_EQ(heard[0].devices.at(0).endpoint, "urn:uuid:cam");
    // The host comes from the XAddrs URL, without its port.
    EXPECT_EQ(heard[0].devices.at(0).host, "127.0.0.8");
}

TEST_F(OnvifClientTest, HearsHelloAndByeButNotProbes) {
    using onvif_samples::Announcement;
    // A Probe that arrives on the announcement port is not passed on.
    SendTo(Announcements(), ProbeText(NewMessageId()));
    SendTo(Announcements(), Announcement("Hello", "urn:uuid:cam", "http://127.0.0.8/onvif"));
    SendTo(Announcements(), Announcement("Bye", "urn:uuid:cam", ""));
    const auto heard = m_heard.WaitFor(2);
    ASSERT_EQ(heard.size(), 2u);
    // Hello and Bye are heard in the order they were sent.
    EXPECT_EQ(heard[0].kind, DiscoveryKind::kHello);
    EXPECT_EQ(heard[1].kind, DiscoveryKind::kBye);
}

// The watch keeps the set: a Hello adds the device, a Bye takes it away, each change told.
TEST(OnvifWatch, HelloAddsByeRemoves) {
    std::uint16_t listenPort = 0;
    // Learns a free port by binding it and closing it at once.
    close(BindLoopback(SOCK_DGRAM, listenPort));
    std::mutex mutex;
    std::condition_variable changed;
    int changes = 0;
    std::string error;
    // The callback runs on each change to the watch's set and counts it under the mutex.
    auto watch = OnvifWatch::Open(
        OnvifOnLoopback(9, listenPort),
        [&] {
            std::lock_guard lock(mutex);
            ++changes;
            changed.notify_all();
        },
        error);
    ASSERT_TRUE(watch) << error;
    std::uint16_t senderPort = 0;
    const int sender = BindLoopback(SOCK_DGRAM, senderPort);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(listenPort);
    const auto send = [&](const std::string& text) {
        sendto(sender, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
    };
    // True when count changes happened within 5 s, false on timeout.
    const auto waitFor = [&](int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return changes >= count; });
    };
    send(onvif_samples::Announcement("Hello", "urn:uuid:cam", "http://127.0.0.8/onvif"));
    ASSERT_TRUE(waitFor(1));
    ASSERT_EQ(watch->Devices().size(), 1u);
    // The host comes from the Hello's XAddrs.
    EXPECT_EQ(watch->Devices()[0].host, "127.0.0.8");
    send(onvif_samples::Announcement("Bye", "urn:uuid:cam", ""));
    ASSERT_TRUE(waitFor(2));
    // A Bye for the same endpoint empties the set.
    EXPECT_TRUE(watch->Devices().empty());
    close(sender);
}

// The probe socket holds its fixed port alone: a second client asking for the same port (a
// second Orvane through the same adapter) takes another, says so, and still hears the matches
// to its own probes, as the first hears its own.
TEST(OnvifClient, ASecondClientOnTheProbePortTakesAnotherAndBothHearTheirMatches) {
    std::uint16_t responderPort = 0;
    const int responder = BindLoopback(SOCK_DGRAM, responderPort);
    timeval wait{2, 0};
    setsockopt(responder, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::uint16_t probePort = 0;
    // A free port that both clients ask to send their probes from.
    close(BindLoopback(SOCK_DGRAM, probePort));
    OnvifEndpoints where = OnvifOnLoopback(responderPort, 0);
    where.source.sin_port = htons(probePort);

    // Both clients open with the same endpoints, including the same fixed source port.
    OnvifDiscovery clients[2];
    Heard heard[2];
    std::string error;
    for (int i : {0, 1}) {
        ASSERT_TRUE(clients[i].Open(where, error)) << error;
        clients[i].Start([&heard, i](const DiscoveryMessage& message) { heard[i].Add(message); });
    }
    // The first client gets the port and gives no notice.
    EXPECT_EQ(clients[0].Notice(), "");
    EXPECT_NE(clients[1].Notice().find("UDP port " + std::to_string(probePort) + " on 127.0.0.1"),
              std::string::npos)
        << clients[1].Notice();
    EXPECT_NE(clients[1].Notice().find("port 3702"), std::string::npos) << clients[1].Notice();

    for (int i : {0, 1}) {
        // Probes are sent one client at a time, so the next datagram the responder reads is this
        // client's probe.
        ASSERT_TRUE(clients[i].Probe());
        std::vector<char> buffer(kOnvifMaxDatagram);
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = recvfrom(responder, buffer.data(), buffer.size(), 0,
                                   reinterpret_cast<sockaddr*>(&from), &length);
        ASSERT_GT(n, 0);
        const auto probe = ReadDiscoveryMessage(std::span(buffer.data(), std::size_t(n)));
        ASSERT_TRUE(probe);
        // Only client 0's probe comes from the fixed port.
        EXPECT_EQ(ntohs(from.sin_port) == probePort, i == 0) << "client " << i;
        // Each match relates to its own probe's MessageID, names an endpoint by client index and
        // goes back to the probe's source.
        const std::string match = onvif_samples::ProbeMatches(
            probe->messageId, "urn:uuid:cam-" + std::to_string(i), "http://127.0.0.8/onvif", "");
        sendto(responder, match.data(), match.size(), 0, reinterpret_cast<const sockaddr*>(&from),
               sizeof from);
    }
    for (int i : {0, 1}) {
        const auto messages = heard[i].WaitFor(1);
        ASSERT_EQ(messages.size(), 1u) << "client " << i;
        // Each client hears only the match to its own probe.
        EXPECT_EQ(messages[0].devices.at(0).endpoint, "urn:uuid:cam-" + std::to_string(i));
    }
    for (OnvifDiscovery& client : clients) client.Stop();
    close(responder);
}

TEST(OnvifClient, SendsOnlyToTheGroupOrLoopback) {
    OnvifEndpoints elsewhere = OnvifOnLoopback(3702, 3702);
    // A probe target that is neither loopback nor the group makes Open fail with an error.
    inet_pton(AF_INET, "192.0.2.1", &elsewhere.probeTo.sin_addr);
    OnvifDiscovery client;
    std::string error;
    EXPECT_FALSE(client.Open(elsewhere, error));
    EXPECT_FALSE(error.empty());
    OnvifEndpoints where;
    // An adapter address that does not parse is refused.
    EXPECT_FALSE(OnvifOnAdapter("not an address", where));
}

}  // namespace
