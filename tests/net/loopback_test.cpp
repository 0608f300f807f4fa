// Reachability on 127.0.0.1 only: nothing here leaves the machine.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "net/system_sources.h"
#include "tests/net/fake_sources.h"
#include "tests/support/loopback_socket.h"

namespace {

// Starts a blocking connect to the loopback port and returns the descriptor whatever the outcome;
// the caller closes it.
int ConnectTo(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

TEST(TryConnect, ListeningRefusingAndBadAddresses) {
    FakeNetwork net;
    LoopbackSocket listening;
    // A backlog of 4 takes the probe's handshake without the test calling accept.
    ASSERT_EQ(listen(listening.fd, 4), 0);
    EXPECT_TRUE(net.service.TryConnect("127.0.0.1", listening.port));

    std::uint16_t closedPort;
    {
        LoopbackSocket bound;  // bound, never listening: the port refuses
        closedPort = bound.port;
        EXPECT_FALSE(net.service.TryConnect("127.0.0.1", closedPort));
    }
    // Once the bound socket is closed the port has no owner and still refuses.
    EXPECT_FALSE(net.service.TryConnect("127.0.0.1", closedPort));
    EXPECT_FALSE(net.service.TryConnect("not an address", listening.port));
    EXPECT_FALSE(net.service.TryConnect(nullptr, listening.port));
}

TEST(TryConnect, SilentPeerGivesUpAfterThreeSeconds) {
    // A listener whose queue is full drops further handshakes without a word.
    FakeNetwork net;
    LoopbackSocket listening;
    // With backlog 0 the one connection from ConnectTo fills the queue, so the next handshake gets
    // no answer.
    ASSERT_EQ(listen(listening.fd, 0), 0);
    const int queued = ConnectTo(listening.port);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(net.service.TryConnect("127.0.0.1", listening.port));
    const auto waited = std::chrono::steady_clock::now() - start;
    // The bounds allow a little timer slack below the three seconds and up to two seconds over.
    EXPECT_GE(waited, std::chrono::milliseconds(2900));
    EXPECT_LT(waited, std::chrono::seconds(5));
    close(queued);
}

TEST(SocketEcho, LoopbackAnswers) {
    SocketEchoSender sender;
    // The address is passed in network byte order, as the echo fake also expects.
    const EchoResult result = sender.SendEcho(htonl(INADDR_LOOPBACK), 1000);
    // Without an echo socket, or when the user is outside the ping group range, there is nothing
    // to measure, so the test is skipped rather than failed.
    if (result.error == EchoError::kNoSocket || result.error == EchoError::kNotInPingGroups)
        GTEST_SKIP() << "no echo socket may be opened here";
    EXPECT_EQ(result.error, EchoError::kNone);
    EXPECT_EQ(result.status, kEchoAnswered);
}

TEST(SystemHost, PassesOverLoopbackAddresses) {
    // localhost resolves only to loopback addresses, and those are passed over, so nothing is
    // left.
    EXPECT_EQ(SystemHostSource().ResolveFirstAddress("localhost"), "");
}

TEST(SystemTraffic, ListsLoopbackLast) {
    const auto interfaces = SystemTrafficSource().ReadTraffic();
    ASSERT_TRUE(interfaces);
    ASSERT_FALSE(interfaces->empty());
    // The busiest-interface rule never considers the last entry, which depends on loopback coming
    // last here.
    EXPECT_EQ(interfaces->back().name, "lo");
}

}  // namespace
