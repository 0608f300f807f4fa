/*
 * Exercises DeviceEndpoint, the device side of the protocol. A probe gets the device's record
 * back, and a challenge request naming this device gets a fresh nonce. A command built on that
 * nonce yields a CommandRequest whose authorized flag says whether the account proof matched. Each
 * test runs the handshake a PC would, with RequestNonce, then PortCommand, then Handle, against
 * one fixture endpoint at one clock reading. Silence is a std::monostate action, nonces are
 * single-use and expire, and NonceStore is checked on its own for a bounded size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/veskor/sample_datagrams.h"
#include "wire_body.h"
#include "wire_device.h"

namespace veskor::wire {
namespace {

using testing::kPassword;
using testing::kUser;
using testing::SampleRecord;

class DeviceEndpointTest : public ::testing::Test {
protected:
    // Asks the device for a nonce the way a PC does.
    Nonce RequestNonce() {
        // Only an Outgoing action carries the challenge, so when none comes back the expectation
        // fails and a value-initialized Nonce is returned instead of dereferencing null.
        auto action = m_device.Handle(EncodeChallengeRequest(m_token, "CAM-1"), m_self, m_now);
        auto* out = std::get_if<Outgoing>(&action);
        EXPECT_TRUE(out);
        if (out == nullptr) return {};
        return std::get<Challenge>(*Decode(out->datagram)).nonce;
    }

    // The defaults build a fully valid SetPort command to 8080 for CAM-1 with the fixture account.
    // Tests override one argument at a time to break exactly one thing.
    std::vector<std::uint8_t> PortCommand(const Nonce& nonce, const char* user = kUser,
                                          const char* password = kPassword,
                                          const char* deviceId = "CAM-1") {
        return *EncodeCommand(m_token, deviceId, nonce, SetPort, user,
                              *EncodeBody(PortSetting{"8080"}), password);
    }

    const CommandRequest* AsRequest(const DeviceAction& action) {
        return std::get_if<CommandRequest>(&action);
    }

    DeviceRecord m_self = SampleRecord();
    // The device echoes this token in its reply, which ReplyIsProvenAndCarriesTheTakenAddress
    // checks.
    Token m_token{1, 1, 2, 3, 5, 8, 13, 21};
    // Read once, so every Handle call in a test sees the same instant unless a case adds time
    // itself.
    Clock::time_point m_now = Clock::now();
    // The account the device checks proofs against, matching the kUser and kPassword defaults of
    // PortCommand.
    DeviceEndpoint m_device{{kUser, kPassword}};
};

TEST_F(DeviceEndpointTest, AnswersAProbeWithItsRecord) {
    auto action = m_device.Handle(EncodeProbe(), m_self, m_now);
    const auto answer = std::get<Answer>(*Decode(std::get<Outgoing>(action).datagram));
    EXPECT_EQ(std::memcmp(&answer.record, &m_self, sizeof m_self), 0);
}

TEST_F(DeviceEndpointTest, ChallengesOnlyRequestsForItselfWithFreshNonces) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        m_device.Handle(EncodeChallengeRequest(m_token, "CAM-2"), m_self, m_now)));
    // Two requests in a row must not return the same nonce.
    EXPECT_NE(RequestNonce(), RequestNonce());
}

TEST_F(DeviceEndpointTest, AcceptsAProvenCommandOnceOnly) {
    // The encoded bytes are kept so that the identical datagram can be sent a second time.
    const auto command = PortCommand(RequestNonce());
    const auto first = m_device.Handle(command, m_self, m_now);
    const auto* request = AsRequest(first);
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->authorized);
    EXPECT_EQ(std::get<PortSetting>(*request->body).port, "8080");
    // The same datagram again is a replay: dropped without an answer.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(m_device.Handle(command, m_self, m_now)));
}

TEST_F(DeviceEndpointTest, RefusesWrongAccountsAndStaleOrForeignNonces) {
    struct Case {
        const char* name;
        std::function<DeviceAction()> send;
        bool answered;  // a CommandRequest (unauthorized) rather than silence
    };
    // Wrong credentials still get an unauthorized answer, while an unknown or expired nonce, or
    // another device id, gets no answer at all.
    const Case cases[] = {
        {"wrong password",
         [&] {
             return m_device.Handle(PortCommand(RequestNonce(), kUser, "wrong"), m_self, m_now);
         },
         true},
        {"wrong user",
         [&] { return m_device.Handle(PortCommand(RequestNonce(), "root"), m_self, m_now); }, true},
        {"nonce never issued",
         [&] { return m_device.Handle(PortCommand(Nonce{7}), m_self, m_now); }, false},
        {"nonce expired",
         [&] {
             const auto nonce = RequestNonce();
             // Eleven seconds after issue the nonce no longer counts, so the command is dropped.
             return m_device.Handle(PortCommand(nonce), m_self, m_now + std::chrono::seconds(11));
         },
         false},
        {"other device",
         [&] {
             return m_device.Handle(PortCommand(RequestNonce(), kUser, kPassword, "CAM-2"), m_self,
                                    m_now);
         },
         false},
    };
    for (const auto& c : cases) {
        const auto action = c.send();
        const auto* request = AsRequest(action);
        EXPECT_EQ(request != nullptr, c.answered) << c.name;
        if (request) {
            EXPECT_FALSE(request->authorized) << c.name;
        }
    }
}

// A command for CAM-2 is dropped before the nonce is spent, so the same nonce still authorizes a
// correct command afterwards.
TEST_F(DeviceEndpointTest, ACommandForAnotherDeviceLeavesTheNonceUnused) {
    const auto nonce = RequestNonce();
    EXPECT_FALSE(
        AsRequest(m_device.Handle(PortCommand(nonce, kUser, kPassword, "CAM-2"), m_self, m_now)));
    const auto action = m_device.Handle(PortCommand(nonce), m_self, m_now);
    ASSERT_TRUE(AsRequest(action));
    EXPECT_TRUE(AsRequest(action)->authorized);
}

TEST_F(DeviceEndpointTest, TheUserIsTheTextBeforeItsZeroAndEveryTextNeedsOne) {
    // User at 8 + 110 in a Command; the bytes after its zero are covered by the proof.
    const auto nonce = RequestNonce();
    // The user view is ten bytes with a zero after admin. The command is still authorized, so only
    // the text up to the zero is compared.
    auto withJunk =
        *EncodeCommand(m_token, "CAM-1", nonce, SetPort, std::string_view("admin\0junk", 10),
                       *EncodeBody(PortSetting{"8080"}), kPassword);
    const auto action = m_device.Handle(withJunk, m_self, m_now);
    ASSERT_TRUE(AsRequest(action));
    EXPECT_TRUE(AsRequest(action)->authorized);

    // A body text that fills its field is no text: the device answers 400 (no body).
    const std::vector<std::uint8_t> fullPort(18, '8');
    const auto unterminated =
        *EncodeCommand(m_token, "CAM-1", RequestNonce(), SetPort, kUser, fullPort, kPassword);
    const auto bad = m_device.Handle(unterminated, m_self, m_now);
    ASSERT_TRUE(AsRequest(bad));
    EXPECT_TRUE(AsRequest(bad)->authorized);
    EXPECT_FALSE(AsRequest(bad)->body);
}

TEST_F(DeviceEndpointTest, ReplyIsProvenAndCarriesTheTakenAddress) {
    const auto action = m_device.Handle(PortCommand(RequestNonce()), m_self, m_now);
    DeviceRecord after = m_self;
    std::strcpy(after.takenIp, "192.168.1.77");
    // BuildReply takes the record passed to it, so the takenIp set on this copy must appear in the
    // decoded reply.
    const auto reply =
        std::get<Reply>(*Decode(m_device.BuildReply(*AsRequest(action), kStatusDone, after)));
    // The reply's proof must check against the same password that proved the command.
    EXPECT_TRUE(HasValidProof(reply, kPassword));
    EXPECT_EQ(reply.token, m_token);
    EXPECT_EQ(reply.status, kStatusDone);
    EXPECT_STREQ(reply.record.takenIp, "192.168.1.77");
}

TEST_F(DeviceEndpointTest, IgnoresMalformedDatagrams) {
    // Every entry of the shared malformed table must be dropped silently, never answered or turned
    // into a request.
    for (const auto& datagram : testing::MalformedDatagrams()) {
        EXPECT_TRUE(
            std::holds_alternative<std::monostate>(m_device.Handle(datagram.bytes, m_self, m_now)))
            << datagram.name;
    }
}

TEST(NonceStoreTest, StaysBoundedUnderAFloodOfRequests) {
    // With capacity 8 and a ten-second lifetime, issuing 1001 nonces at one instant keeps only the
    // newest eight. The first is evicted and no longer consumable, while the last still is.
    NonceStore store(8, std::chrono::seconds(10));
    const auto now = Clock::now();
    const Nonce first = store.Issue(now);
    Nonce last{};
    for (int i = 0; i < 1000; ++i) last = store.Issue(now);
    EXPECT_EQ(store.Size(), 8u);
    EXPECT_FALSE(store.Consume(first, now));
    EXPECT_TRUE(store.Consume(last, now));
}

}  // namespace
}  // namespace veskor::wire
