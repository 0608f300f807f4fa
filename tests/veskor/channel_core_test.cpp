#include "channel_core.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>

#include "tests/veskor/sample_datagrams.h"
#include "wire_body.h"
#include "wire_device.h"

namespace veskor {
namespace {

using testing::kPassword;
using testing::kUser;
using namespace std::chrono_literals;

class RecordingSink : public DatagramSink {
public:
    bool Send(std::span<const std::uint8_t> datagram) override {
        if (failing) {
            errno = ENETUNREACH;
            return false;
        }
        sent.emplace_back(datagram.begin(), datagram.end());
        if (onSend) onSend(datagram);
        return true;
    }
    std::vector<std::uint8_t> TakeLast() {
        auto last = sent.back();
        sent.clear();
        return last;
    }
    std::vector<std::vector<std::uint8_t>> sent;
    bool failing = false;
    // Runs inside Send, as a device that answers before the sender's call returns.
    std::function<void(std::span<const std::uint8_t>)> onSend;
};

struct Call {
    std::int32_t code;
    std::string text;
    DeviceRecord record;
};

int32_t Record(int32_t code, const char* text, const void* record, void* context) {
    Call call{code, text, {}};
    if (record != nullptr) std::memcpy(&call.record, record, sizeof call.record);
    static_cast<std::vector<Call>*>(context)->push_back(call);
    return 0;
}

class ChannelCoreTest : public ::testing::Test {
protected:
    ChannelCoreTest() {
        m_core.SetSearchHandler({&Record, &m_found});
        m_core.SetReplyHandler({&Record, &m_replies});
        std::strcpy(m_port, "8080");
    }

    bool Start(const char* password, std::int32_t kind = SetPort, const void* payload = nullptr) {
        const DeviceTarget target{&m_self, kUser, password};
        return m_core.StartCommand(target, kind, payload ? payload : m_port, m_now, m_sink);
    }

    // Hands the PC's last datagram to the device; returns what the device did.
    wire::DeviceAction ToDevice() { return m_device.Handle(m_sink.TakeLast(), m_self, m_now); }

    // Runs a command up to the device's decision: challenge, then the proven command.
    wire::CommandRequest UpToTheDevice(const char* password) {
        EXPECT_TRUE(Start(password));
        m_core.Receive(std::get<wire::Outgoing>(ToDevice()).datagram, m_sink);
        return std::get<wire::CommandRequest>(ToDevice());
    }

    std::vector<std::uint8_t> DeviceReply(const wire::CommandRequest& request) {
        DeviceRecord after = m_self;
        std::strcpy(after.takenIp, "192.168.1.99");
        return m_device.BuildReply(
            request, request.authorized ? wire::kStatusDone : wire::kStatusRefused, after);
    }

    HeardRecords m_heard;
    ChannelCore m_core{2, m_heard};
    RecordingSink m_sink;
    wire::DeviceEndpoint m_device{{kUser, kPassword}};
    DeviceRecord m_self = testing::SampleRecord();
    Clock::time_point m_now = Clock::now();
    char m_port[18]{};
    std::vector<Call> m_found;
    std::vector<Call> m_replies;
};

TEST_F(ChannelCoreTest, ProbesHeardAndAnswersReachTheSearchHandler) {
    ASSERT_TRUE(m_core.Search(m_sink));
    // The windowed probe first, so that a device knowing it covers the plain one with it.
    ASSERT_EQ(m_sink.sent.size(), 2u);
    EXPECT_EQ(std::get<wire::Probe>(*wire::Decode(m_sink.sent[0])).answerWindowMs,
              ChannelCore::kAnswerWindowMs);
    EXPECT_EQ(std::get<wire::Probe>(*wire::Decode(m_sink.sent[1])).answerWindowMs, 0);
    for (const auto& probe : m_sink.sent) {
        m_core.Receive(probe, m_sink);  // the group sends our own probes back to us
    }
    ASSERT_EQ(m_found.size(), 2u);
    for (const Call& heard : m_found) EXPECT_EQ(heard.code, VESKOR_PROBE_HEARD);
    EXPECT_EQ(m_sink.sent.size(), 2u);  // nothing answered to a probe
    m_core.Receive(std::get<wire::Outgoing>(ToDevice()).datagram, m_sink);
    ASSERT_EQ(m_found.size(), 3u);
    EXPECT_EQ(m_found[2].code, VESKOR_ANSWER);
    EXPECT_EQ(std::memcmp(&m_found[2].record, &m_self, sizeof m_self), 0);
    EXPECT_TRUE(m_replies.empty());
}

TEST_F(ChannelCoreTest, AWindowOfNothingSendsThePlainProbeAlone) {
    ASSERT_TRUE(m_core.Search(m_sink, 0));
    ASSERT_EQ(m_sink.sent.size(), 1u);
    EXPECT_EQ(m_sink.sent[0], wire::EncodeProbe());
}

// A pace goes with a search's first probe only: the paced probe, then the plain one for the
// devices that do not know it; the later spread probes carry no pace.
TEST_F(ChannelCoreTest, APaceGoesBeforeTheFirstProbeOnly) {
    ASSERT_TRUE(m_core.Search(m_sink, 0, Naming::kKnownAnswers, 40));
    ASSERT_EQ(m_sink.sent.size(), 2u);
    EXPECT_EQ(m_sink.sent[0], wire::EncodePacedProbe(0, 40));
    EXPECT_EQ(m_sink.sent[1], wire::EncodeProbe());
    ASSERT_TRUE(m_core.Search(m_sink, 500, Naming::kNone, 40));
    ASSERT_EQ(m_sink.sent.size(), 4u);
    EXPECT_EQ(m_sink.sent[2], wire::EncodeProbe(500));
    EXPECT_EQ(m_sink.sent[3], wire::EncodeProbe());
}

// The answers heard since a search began go before every spread probe as known answers, and the
// device heard keeps silent; a plain probe alone begins a new search that names nobody.
TEST_F(ChannelCoreTest, SpreadProbesNameTheAnswersHeardSinceTheSearchBegan) {
    const auto devicesAnswer = [&](std::size_t first) {
        std::vector<wire::DeviceAction> actions;
        for (std::size_t i = first; i < m_sink.sent.size(); ++i)
            actions.push_back(m_device.Handle(m_sink.sent[i], m_self, m_now));
        return actions;
    };
    ASSERT_TRUE(m_core.Search(m_sink, 0));
    m_core.Receive(std::get<wire::Outgoing>(devicesAnswer(0)[0]).datagram, m_sink);
    ASSERT_TRUE(m_core.Search(m_sink, 500));
    ASSERT_EQ(m_sink.sent.size(), 1u + 3u);  // one slice of known answers, spread, plain
    const auto known = std::get<wire::Probe>(*wire::Decode(m_sink.sent[1]));
    ASSERT_TRUE(known.known);
    EXPECT_EQ(known.answerWindowMs, 500);
    // Named: silent to the known answers; the spread and plain probes behind them are for the
    // devices that do not read them.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(devicesAnswer(1)[0]));
    const std::vector<wire::Probe> behind{std::get<wire::Probe>(*wire::Decode(m_sink.sent[2])),
                                          std::get<wire::Probe>(*wire::Decode(m_sink.sent[3]))};
    EXPECT_FALSE(behind[0].known || behind[1].known);
    EXPECT_EQ(behind[0].answerWindowMs, 500);
    EXPECT_EQ(behind[1].answerWindowMs, 0);

    // A device whose record changed since is not named. A filter names about one other device
    // in a hundred falsely, with a fresh salt every probe: one of a few probes reaches it.
    std::strcpy(m_self.name, "Renamed");
    bool answered = false;
    for (int probe = 0; probe < 5 && !answered; ++probe) {
        const std::size_t first = m_sink.sent.size();
        ASSERT_TRUE(m_core.Search(m_sink, 500));
        answered = std::holds_alternative<wire::Outgoing>(devicesAnswer(first)[0]);
    }
    EXPECT_TRUE(answered);
    // A search whose caller may have forgotten what it found names nothing.
    m_sink.sent.clear();
    ASSERT_TRUE(m_core.Search(m_sink, 500, Naming::kNone));
    EXPECT_EQ(m_sink.sent.size(), 2u);

    m_sink.sent.clear();
    ASSERT_TRUE(m_core.Search(m_sink, 0));
    ASSERT_TRUE(m_core.Search(m_sink, 500));
    EXPECT_EQ(m_sink.sent.size(), 1u + 2u);
}

// A record is known for a while after it was heard, and until a new search begins on any
// channel of the process.
TEST(HeardRecordsTest, RecordsAreKnownForAWhileAndUntilANewSearch) {
    using std::chrono::milliseconds;
    const HeardRecords::Clock::time_point t0{};
    HeardRecords first;
    HeardRecords second;
    first.Heard(1, t0);
    first.Heard(2, t0 + milliseconds(1000));
    second.Heard(3, t0);
    first.Heard(1, t0 + milliseconds(2000));  // heard again: known from then on
    EXPECT_EQ(first.Known(t0 + HeardRecords::kKnownFor + milliseconds(500)).size(), 2u);
    EXPECT_EQ(first.Known(t0 + HeardRecords::kKnownFor + milliseconds(1500)),
              std::vector<std::uint64_t>{1});
    EXPECT_EQ(second.Known(t0 + milliseconds(10)), std::vector<std::uint64_t>{3});
    HeardRecords::BeginSearch();
    EXPECT_TRUE(first.Known(t0 + milliseconds(2000)).empty());
    EXPECT_TRUE(second.Known(t0 + milliseconds(10)).empty());
    second.Heard(4, t0 + milliseconds(20));
    EXPECT_EQ(second.Known(t0 + milliseconds(30)), std::vector<std::uint64_t>{4});
}

TEST_F(ChannelCoreTest, AProbeNotSentIsReportedOnceFromTheTimersWithTheSystemsReason) {
    m_sink.failing = true;
    EXPECT_FALSE(m_core.Search(m_sink));
    EXPECT_TRUE(m_found.empty());  // not on the caller's thread
    m_core.Tick(m_now, m_sink);
    ASSERT_EQ(m_found.size(), 1u);
    EXPECT_EQ(m_found[0].code, VESKOR_PROBE_NOT_SENT);
    EXPECT_EQ(m_found[0].text, std::system_category().message(ENETUNREACH));
    m_core.Tick(m_now, m_sink);
    EXPECT_EQ(m_found.size(), 1u);
    m_sink.failing = false;
    EXPECT_TRUE(m_core.Search(m_sink));
    m_core.Tick(m_now, m_sink);
    EXPECT_EQ(m_found.size(), 1u);
}

TEST_F(ChannelCoreTest, RightPasswordReports200WithTheTakenAddress) {
    const auto request = UpToTheDevice(kPassword);
    EXPECT_TRUE(request.authorized);
    m_core.Receive(DeviceReply(request), m_sink);
    ASSERT_EQ(m_replies.size(), 1u);
    EXPECT_EQ(m_replies[0].code, 200);
    EXPECT_NE(m_replies[0].text.find("200"), std::string::npos);
    EXPECT_STREQ(reinterpret_cast<const char*>(&m_replies[0].record) + 160, "192.168.1.99");
    EXPECT_EQ(m_core.OpenCommands(), 0u);
    // The same reply again (a replay) finds no open command.
    m_core.Receive(DeviceReply(request), m_sink);
    EXPECT_EQ(m_replies.size(), 1u);
}

TEST_F(ChannelCoreTest, WrongPasswordReports401AndNeverSuccess) {
    const auto request = UpToTheDevice("wrong");
    EXPECT_FALSE(request.authorized);
    m_core.Receive(DeviceReply(request), m_sink);
    ASSERT_EQ(m_replies.size(), 1u);
    EXPECT_EQ(m_replies[0].code, 401);
    EXPECT_EQ(m_replies[0].text.find("200"), std::string::npos);
    EXPECT_NE(m_replies[0].text.find("401"), std::string::npos);
}

TEST_F(ChannelCoreTest, ForgedRepliesCannotFakeSuccessNorHideIt) {
    const auto request = UpToTheDevice(kPassword);
    // A third host that saw the exchange, without the password.
    const auto forged = [&](std::uint16_t status) {
        return wire::EncodeReply(request.command, status, m_self, "guess");
    };
    m_core.Receive(forged(wire::kStatusDone), m_sink);
    EXPECT_TRUE(m_replies.empty());
    m_core.Receive(forged(wire::kStatusRefused), m_sink);
    m_core.Receive(forged(wire::kStatusRefused), m_sink);
    ASSERT_EQ(m_replies.size(), 1u);  // an unproven refusal is passed on once
    EXPECT_EQ(m_replies[0].code, 401);
    m_core.Receive(DeviceReply(request), m_sink);
    ASSERT_EQ(m_replies.size(), 2u);  // and the device's proven answer still counts
    EXPECT_EQ(m_replies[1].code, 200);
}

TEST_F(ChannelCoreTest, AfterAnUnprovenRefusalAProvenReplyCountsUntilTheWindowEnds) {
    const auto request = UpToTheDevice(kPassword);
    m_core.Receive(wire::EncodeReply(request.command, wire::kStatusRefused, m_self, "guess"),
                   m_sink);
    ASSERT_EQ(m_replies.size(), 1u);
    m_sink.sent.clear();
    // No more tries after the refusal, but the exchange stays open for its whole window (two
    // tries here), past the end of the try that was refused.
    EXPECT_EQ(m_core.Tick(m_now + 1500ms, m_sink), m_now + 2 * ChannelCore::kTryInterval);
    EXPECT_TRUE(m_sink.sent.empty());
    m_core.Receive(DeviceReply(request), m_sink);
    ASSERT_EQ(m_replies.size(), 2u);
    EXPECT_EQ(m_replies[1].code, 200);

    const auto late = UpToTheDevice(kPassword);
    m_core.Receive(wire::EncodeReply(late.command, wire::kStatusRefused, m_self, "guess"), m_sink);
    EXPECT_FALSE(m_core.Tick(m_now + 2s, m_sink));
    EXPECT_EQ(m_core.OpenCommands(), 0u);
    m_core.Receive(DeviceReply(late), m_sink);
    EXPECT_EQ(m_replies.size(), 3u);  // the window is over: nothing counts any more
}

TEST_F(ChannelCoreTest, AChallengeArrivingBeforeTheRequestSendReturnsIsAnswered) {
    m_sink.onSend = [this](std::span<const std::uint8_t> datagram) {
        auto action = m_device.Handle(datagram, m_self, m_now);
        if (auto* challenge = std::get_if<wire::Outgoing>(&action)) {
            m_core.Receive(challenge->datagram, m_sink);
        }
    };
    ASSERT_TRUE(Start(kPassword));
    ASSERT_EQ(m_sink.sent.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<wire::Command>(*wire::Decode(m_sink.sent[1])));
}

TEST_F(ChannelCoreTest, OwnRequestsMalformedDatagramsAndDuplicateChallengesHaveNoEffect) {
    ASSERT_TRUE(Start(kPassword));
    const auto ownRequest = m_sink.sent.back();
    const auto challenge = std::get<wire::Outgoing>(ToDevice()).datagram;
    m_core.Receive(ownRequest, m_sink);
    for (const auto& datagram : testing::MalformedDatagrams()) {
        m_core.Receive(datagram.bytes, m_sink);
    }
    EXPECT_TRUE(m_sink.sent.empty());
    m_core.Receive(challenge, m_sink);
    m_core.Receive(challenge, m_sink);
    ASSERT_EQ(m_sink.sent.size(), 1u);           // one command per try
    m_core.Receive(m_sink.sent.back(), m_sink);  // our own command, echoed
    EXPECT_EQ(m_sink.sent.size(), 1u);
    EXPECT_TRUE(m_found.empty());
    EXPECT_TRUE(m_replies.empty());
}

TEST_F(ChannelCoreTest, RetriesWithoutAnAnswerThenGivesUp) {
    ASSERT_TRUE(Start(kPassword));
    m_sink.sent.clear();
    EXPECT_EQ(m_core.Tick(m_now + 500ms, m_sink), m_now + ChannelCore::kTryInterval);
    EXPECT_TRUE(m_sink.sent.empty());
    m_core.Tick(m_now + 1s, m_sink);
    ASSERT_EQ(m_sink.sent.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<wire::ChallengeRequest>(*wire::Decode(m_sink.sent[0])));
    EXPECT_FALSE(m_core.Tick(m_now + 2s, m_sink));
    EXPECT_EQ(m_core.OpenCommands(), 0u);
}

TEST_F(ChannelCoreTest, RefusesCommandsThatCannotBeSentWhole) {
    const std::string longName(41, 'n');
    const std::string longUser(64, 'u');
    struct Case {
        const char* name;
        DeviceTarget target;
        std::int32_t kind;
        const void* payload;
    };
    const Case cases[] = {
        {"unknown kind", {&m_self, kUser, kPassword}, 3, m_port},
        {"no payload", {&m_self, kUser, kPassword}, SetPort, nullptr},
        {"name too long", {&m_self, kUser, kPassword}, SetDeviceName, longName.c_str()},
        {"user too long", {&m_self, longUser.c_str(), kPassword}, SetPort, m_port},
        {"no password", {&m_self, kUser, nullptr}, SetPort, m_port},
        {"no record", {nullptr, kUser, kPassword}, SetPort, m_port},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(m_core.StartCommand(c.target, c.kind, c.payload, m_now, m_sink)) << c.name;
    }
    m_sink.failing = true;
    EXPECT_FALSE(Start(kPassword));
    EXPECT_EQ(m_core.OpenCommands(), 0u);
}

TEST_F(ChannelCoreTest, OpenCommandsStayBounded) {
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(Start(kPassword));
    EXPECT_EQ(m_core.OpenCommands(), ChannelCore::kMaxOpenCommands);
}

TEST_F(ChannelCoreTest, SetNetworkTakesTheRecordFromItsIpFieldOn) {
    DeviceRecord outgoing{};
    std::strcpy(outgoing.ip, "10.0.0.50");
    std::strcpy(outgoing.mask, "255.255.0.0");
    std::strcpy(outgoing.mac, m_self.mac);
    std::strcpy(outgoing.gateway, "10.0.0.1");
    outgoing.dhcp = 1;
    std::memcpy(outgoing.opaque, m_self.opaque, sizeof outgoing.opaque);
    ASSERT_TRUE(Start(kPassword, SetNetwork, outgoing.ip));
    m_core.Receive(std::get<wire::Outgoing>(ToDevice()).datagram, m_sink);
    const auto request = std::get<wire::CommandRequest>(ToDevice());
    const auto network = std::get<wire::NetworkSettings>(*request.body);
    EXPECT_EQ(network.ip, "10.0.0.50");
    EXPECT_EQ(network.mask, "255.255.0.0");
    EXPECT_EQ(network.mac, m_self.mac);
    EXPECT_EQ(network.gateway, "10.0.0.1");
    EXPECT_TRUE(network.dhcp);
    EXPECT_EQ(std::memcmp(network.opaque.data(), m_self.opaque, 16), 0);
}

}  // namespace
}  // namespace veskor
