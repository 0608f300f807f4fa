// The PC end's receive path with a search running and two command exchanges open (to two
// devices, of two kinds, with two passwords). The input is a run of datagrams, each starting
// at "VSKR"; a bare "VSKR" lets one try interval pass. A token of seven zeros and 0 or 1 stands
// for the token of the first or second exchange, which are random. Each Reply is also given
// again proven with the password of the exchange it names, so proven replies are reached.
// Whatever arrives: a reply is reported only for an open exchange, of its kind, over a nonce
// of a command sent for it, and proven with its password, or as one unproven refusal; a
// proven reply ends the exchange and is reported (until time passes, when the exchange may
// have expired); commands go out only on a challenge, proven with the exchange's password; and
// every record handed out is the one received, its text fields terminated.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "channel_core.h"
#include "fuzz_check.h"
#include "wire.h"

namespace wire = veskor::wire;

namespace {

struct Sink : veskor::DatagramSink {
    bool Send(std::span<const std::uint8_t> datagram) override {
        sent.emplace_back(datagram.begin(), datagram.end());
        return true;
    }
    std::vector<std::vector<std::uint8_t>> sent;
};

struct Call {
    std::int32_t code;
    std::string text;
    bool hasRecord;
    DeviceRecord record;
};

int32_t Collect(int32_t code, const char* text, const void* record, void* context) {
    Call call{code, text, record != nullptr, {}};
    if (record) std::memcpy(&call.record, record, sizeof call.record);
    static_cast<std::vector<Call>*>(context)->push_back(call);
    return 0;
}

template <std::size_t N>
bool Terminated(const char (&field)[N]) {
    return std::memchr(field, 0, N) != nullptr;
}

bool WellFormed(const DeviceRecord& r) {
    return Terminated(r.id) && Terminated(r.version) && Terminated(r.name) &&
           Terminated(r.takenIp) && Terminated(r.port) && Terminated(r.ip) && Terminated(r.mask) &&
           Terminated(r.mac) && Terminated(r.gateway) && Terminated(r.uid);
}

bool SameRecord(const DeviceRecord& a, const DeviceRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// What the target knows of one exchange from outside the core.
struct Exchange {
    const char* deviceId;
    std::int32_t kind;
    const char* password;
    wire::Token token{};
    std::vector<wire::Nonce> nonces{};  // of the commands the core sent
    bool commandSent = false;           // in the current try
    bool refusalReported = false;
    bool done = false;  // a proven reply was reported
};

class Harness {
public:
    Harness() {
        m_core.SetSearchHandler({&Collect, &m_found});
        m_core.SetReplyHandler({&Collect, &m_replies});
        m_core.Search(m_sink);
        Open(m_exchanges[0], m_port);
        Open(m_exchanges[1], "Lobby");
    }

    void Feed(std::vector<std::uint8_t> datagram) {
        if (datagram.size() == wire::kMagic.size()) {
            m_now += veskor::ChannelCore::kTryInterval;
            m_timePassed = true;
            m_core.Tick(m_now, m_sink);
            m_sink.sent.clear();
            for (Exchange& exchange : m_exchanges) exchange.commandSent = false;
            return;
        }
        StandIn(datagram);
        Receive(datagram);
        const auto message = wire::Decode(datagram);
        if (const auto* reply = message ? std::get_if<wire::Reply>(&*message) : nullptr) {
            const Exchange* named = Named(reply->token, reply->deviceId);
            wire::Command command{};
            command.token = reply->token;
            command.deviceId = reply->deviceId;
            command.nonce = reply->nonce;
            command.kind = reply->kind;
            Receive(wire::EncodeReply(command, reply->status, reply->record,
                                      named ? named->password : kPasswordA));
        }
    }

private:
    static constexpr char kUser[] = "admin";
    static constexpr char kPasswordA[] = "s3cret";

    void Open(Exchange& exchange, const void* payload) {
        DeviceRecord record{};
        std::strcpy(record.id, exchange.deviceId);
        const DeviceTarget target{&record, kUser, exchange.password};
        FUZZ_CHECK(m_core.StartCommand(target, exchange.kind, payload, m_now, m_sink));
        const auto request = wire::Decode(m_sink.sent.back());
        exchange.token = std::get<wire::ChallengeRequest>(*request).token;
        m_sink.sent.clear();
    }

    // The placeholder tokens become the exchanges' own.
    void StandIn(std::vector<std::uint8_t>& datagram) const {
        const std::size_t at = wire::kHeaderSize;
        if (datagram.size() < at + sizeof(wire::Token)) return;
        const auto zero = [](std::uint8_t b) { return b == 0; };
        if (!std::all_of(datagram.begin() + at, datagram.begin() + at + 7, zero)) return;
        const std::uint8_t which = datagram[at + 7];
        if (which >= std::size(m_exchanges)) return;
        std::copy(m_exchanges[which].token.begin(), m_exchanges[which].token.end(),
                  datagram.begin() + at);
    }

    Exchange* Named(const wire::Token& token, const std::string& deviceId) {
        for (Exchange& exchange : m_exchanges) {
            if (exchange.token == token && deviceId == exchange.deviceId) return &exchange;
        }
        return nullptr;
    }

    void Receive(const std::vector<std::uint8_t>& datagram) {
        m_found.clear();
        m_replies.clear();
        m_sink.sent.clear();
        m_core.Receive(datagram, m_sink);
        const auto message = wire::Decode(datagram);
        CheckSearch(message);
        CheckSent(message);
        CheckReply(message);
    }

    void CheckSearch(const std::optional<wire::Message>& message) {
        if (m_found.empty()) return;
        FUZZ_CHECK(m_found.size() == 1 && message);
        const Call& call = m_found[0];
        if (const auto* answer = std::get_if<wire::Answer>(&*message)) {
            FUZZ_CHECK(call.code == VESKOR_ANSWER && call.hasRecord);
            FUZZ_CHECK(SameRecord(call.record, answer->record) && WellFormed(call.record));
        } else {
            FUZZ_CHECK(std::holds_alternative<wire::Probe>(*message));
            FUZZ_CHECK(call.code == VESKOR_PROBE_HEARD && !call.hasRecord);
        }
    }

    void CheckSent(const std::optional<wire::Message>& message) {
        if (m_sink.sent.empty()) return;
        const auto* challenge = message ? std::get_if<wire::Challenge>(&*message) : nullptr;
        FUZZ_CHECK(challenge && m_sink.sent.size() == 1);
        Exchange* exchange = Named(challenge->token, challenge->deviceId);
        FUZZ_CHECK(exchange && !exchange->done && !exchange->commandSent &&
                   !exchange->refusalReported);
        const auto sent = wire::Decode(m_sink.sent[0]);
        const auto* command = sent ? std::get_if<wire::Command>(&*sent) : nullptr;
        FUZZ_CHECK(command && command->token == exchange->token &&
                   command->deviceId == exchange->deviceId && command->nonce == challenge->nonce);
        FUZZ_CHECK(command->kind == static_cast<std::uint32_t>(exchange->kind) &&
                   command->user == kUser);
        FUZZ_CHECK(wire::HasValidProof(*command, exchange->password));
        exchange->commandSent = true;
        exchange->nonces.push_back(command->nonce);
    }

    void CheckReply(const std::optional<wire::Message>& message) {
        const auto* reply = message ? std::get_if<wire::Reply>(&*message) : nullptr;
        Exchange* exchange = reply ? Named(reply->token, reply->deviceId) : nullptr;
        const bool answersACommand = exchange && !exchange->done &&
                                     reply->kind == static_cast<std::uint32_t>(exchange->kind) &&
                                     std::find(exchange->nonces.begin(), exchange->nonces.end(),
                                               reply->nonce) != exchange->nonces.end();
        const bool proven = answersACommand && wire::HasValidProof(*reply, exchange->password);
        if (m_replies.empty()) {
            FUZZ_CHECK(!proven || m_timePassed);
            return;
        }
        FUZZ_CHECK(m_replies.size() == 1 && answersACommand);
        const Call& call = m_replies[0];
        FUZZ_CHECK(call.code == reply->status && call.text == wire::StatusText(reply->status));
        FUZZ_CHECK(call.hasRecord && SameRecord(call.record, reply->record) &&
                   WellFormed(call.record));
        if (proven) {
            exchange->done = true;
        } else {
            FUZZ_CHECK(reply->status == wire::kStatusRefused && !exchange->refusalReported);
            exchange->refusalReported = true;
        }
    }

    veskor::ChannelCore m_core{3};
    Sink m_sink;
    std::vector<Call> m_found;
    std::vector<Call> m_replies;
    veskor::Clock::time_point m_now{};
    bool m_timePassed = false;
    char m_port[18] = "8080";
    Exchange m_exchanges[2] = {{"CAM-1", SetPort, kPasswordA}, {"CAM-2", SetDeviceName, "0ther"}};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const auto next = [&](std::size_t from) {
        const auto found = std::search(input.begin() + static_cast<std::ptrdiff_t>(from),
                                       input.end(), wire::kMagic.begin(), wire::kMagic.end());
        return static_cast<std::size_t>(found - input.begin());
    };
    Harness harness;
    for (std::size_t start = next(0); start < size;) {
        const std::size_t end = next(start + wire::kMagic.size());
        harness.Feed({data + start, data + end});
        start = end;
    }
    return 0;
}
