/*
 * Holds one channel's protocol state: its callbacks, a pending probe-send failure and the open
 * command exchanges. All of it sits under m_mutex, since the API thread starts searches and
 * commands while the receive thread feeds in datagrams and timer ticks. A command is an exchange:
 * StartCommand opens it and sends a challenge request, OnChallenge answers the device's challenge
 * with the command, and OnReply ends it on a proven reply or notes one unproven refusal. Tick
 * resends the challenge request every kTryInterval and drops exchanges whose window has ended.
 * Callbacks are copied out under the lock and called after it is released.
 */
#include "channel_core.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "command_payload.h"
#include "wire_body.h"
#include "wire_crypto.h"
#include "wire_known.h"

namespace veskor {
namespace {

// The account password of an open command; wiped when the exchange ends.
class Secret {
public:
    explicit Secret(const char* text) : m_text(text) {}
    // The moved-from secret is wiped, so no second copy of the password stays readable.
    Secret(Secret&& other) noexcept : m_text(std::move(other.m_text)) { other.Wipe(); }
    // Wipes its own text before taking the other's.
    Secret& operator=(Secret&& other) noexcept {
        Wipe();
        m_text = std::move(other.m_text);
        other.Wipe();
        return *this;
    }
    ~Secret() { Wipe(); }
    std::string_view View() const { return m_text; }

private:
    void Wipe() {
        // Cleanses the whole capacity, not only the current length, so bytes left from longer
        // earlier content are cleared too.
        OPENSSL_cleanse(m_text.data(), m_text.capacity());
        m_text.clear();
    }
    std::string m_text;
};

// The record is held by value, so the pointer given to the callback stays valid for the call even
// after the lock is released and the exchange erased.
struct Delivery {
    CallbackSlot slot;
    std::int32_t code = 0;
    const char* text = "";
    DeviceRecord record{};
};

void Deliver(const Delivery& delivery) {
    // With no handler registered, the event is dropped.
    if (delivery.slot.callback == nullptr) return;
    delivery.slot.callback(delivery.code, delivery.text, &delivery.record, delivery.slot.context);
}

// A search event without a device: a probe heard or one not sent.
void Notify(CallbackSlot slot, std::int32_t code, const std::string& text) {
    if (slot.callback != nullptr) slot.callback(code, text.c_str(), nullptr, slot.context);
}

}  // namespace

struct ChannelCore::Exchange {
    wire::Token token;
    std::string deviceId;
    std::uint32_t kind;
    std::string user;
    Secret password;
    std::vector<std::uint8_t> body;
    int triesLeft;
    Clock::time_point nextTry;
    Clock::time_point windowEnd;      // the end of the last try: the exchange is given up then
    bool commandSent = false;         // in the current try
    bool refusalReported = false;     // an unproven 401 was passed on
    // Every nonce is kept because each retry can bring a new challenge, and a reply to an earlier
    // command must still match.
    std::vector<wire::Nonce> nonces;  // of every command sent, so a late reply still counts
};

// tries is clamped to 1..kMaxTries, so 0 still makes one try and 50 makes kMaxTries.
ChannelCore::ChannelCore(int tries, HeardRecords& heard)
    : m_tries(std::clamp(tries, 1, kMaxTries)), m_heard(heard) {}

ChannelCore::~ChannelCore() = default;

void ChannelCore::SetSearchHandler(CallbackSlot slot) {
    std::lock_guard lock(m_mutex);
    m_searchHandler = slot;
}

void ChannelCore::SetReplyHandler(CallbackSlot slot) {
    std::lock_guard lock(m_mutex);
    m_replyHandler = slot;
}

bool ChannelCore::Search(DatagramSink& sink, std::uint16_t windowMs, Naming naming,
                         std::uint16_t paceUs) {
    std::vector<std::vector<std::uint8_t>> probes;
    // Window 0 starts a new search and sends an optional paced probe plus the plain probe. A
    // nonzero window sends any known-answer probes, then the windowed probe, then the plain probe.
    // For example, 500 ms with kNone sends EncodeProbe(500) and EncodeProbe().
    if (windowMs == 0) {
        HeardRecords::BeginSearch();
        if (paceUs > 0) probes.push_back(wire::EncodePacedProbe(0, paceUs));
    } else {
        const auto heard = naming == Naming::kKnownAnswers ? m_heard.Known(Clock::now())
                                                           : std::vector<std::uint64_t>{};
        if (!heard.empty()) {
            const wire::Token random = wire::RandomToken();
            // The salt is the first two random bytes, high byte first, so bytes 0x12 and 0x34 give
            // 0x1234.
            const auto salt = static_cast<std::uint16_t>(random[0] << 8 | random[1]);
            for (const auto& known : wire::SummariseKnown(heard, salt))
                probes.push_back(wire::EncodeProbe(windowMs, known));
        }
        probes.push_back(wire::EncodeProbe(windowMs));
    }
    probes.push_back(wire::EncodeProbe());
    bool sent = true;
    // Every probe is tried even after one fails. Only the last failure's reason is kept, and the
    // next Tick reports it once on the receive thread.
    for (const auto& probe : probes) {
        if (sink.Send(probe)) continue;
        sent = false;
        // errno is read right after the failed Send, before the lock could change it.
        std::string reason = std::system_category().message(errno);
        std::lock_guard lock(m_mutex);
        m_unsentProbe = std::move(reason);
    }
    return sent;
}

bool ChannelCore::StartCommand(const DeviceTarget& target, std::int32_t kind, const void* payload,
                               Clock::time_point now, DatagramSink& sink) {
    if (target.record == nullptr || target.user == nullptr || target.password == nullptr) {
        return false;
    }
    const auto body = BodyFromPayload(kind, payload);
    const auto bodyBytes = body ? wire::EncodeBody(*body) : std::nullopt;
    const std::string deviceId(target.record->id,
                               ::strnlen(target.record->id, sizeof target.record->id));
    const std::size_t userLength = ::strnlen(target.user, wire::kUserFieldSize);
    // The id and user must be strictly shorter than their wire fields, which leaves room for a
    // terminator. An unknown kind or an unencodable payload fails here too.
    if (!bodyBytes || deviceId.size() >= wire::kIdFieldSize || userLength >= wire::kUserFieldSize) {
        return false;
    }
    Exchange exchange{.token = wire::RandomToken(),
                      .deviceId = deviceId,
                      .kind = static_cast<std::uint32_t>(kind),
                      .user = std::string(target.user, userLength),
                      .password = Secret(target.password),
                      .body = *bodyBytes,
                      .triesLeft = m_tries - 1,
                      .nextTry = now + kTryInterval,
                      .windowEnd = now + m_tries * kTryInterval,
                      .commandSent = false,
                      .refusalReported = false,
                      .nonces = {}};
    const auto request = wire::EncodeChallengeRequest(exchange.token, exchange.deviceId);
    const wire::Token token = exchange.token;
    {
        // Open before the request leaves: a device may answer before the send returns.
        std::lock_guard lock(m_mutex);
        // At kMaxOpenCommands the oldest exchange, at the front, is dropped to make room.
        if (m_exchanges.size() >= kMaxOpenCommands) m_exchanges.erase(m_exchanges.begin());
        m_exchanges.push_back(std::move(exchange));
    }
    if (sink.Send(request)) return true;
    // The exchange has been moved into the vector, so it is found again by the token copied
    // beforehand.
    std::lock_guard lock(m_mutex);
    std::erase_if(m_exchanges, [&](const Exchange& e) { return e.token == token; });
    return false;
}

// Matches on both token and device. The caller holds m_mutex, and the pointer is valid only until
// m_exchanges changes.
ChannelCore::Exchange* ChannelCore::Find(const wire::Token& token, const std::string& deviceId) {
    auto found = std::find_if(m_exchanges.begin(), m_exchanges.end(), [&](const Exchange& e) {
        return e.token == token && e.deviceId == deviceId;
    });
    return found == m_exchanges.end() ? nullptr : &*found;
}

void ChannelCore::Receive(std::span<const std::uint8_t> datagram, DatagramSink& sink) {
    const auto message = wire::Decode(datagram);
    if (!message) return;
    if (const auto* answer = std::get_if<wire::Answer>(&*message)) {
        // The digest of the record bytes after the header is what later known-answer probes name.
        m_heard.Heard(wire::RecordDigest(datagram.subspan(wire::kHeaderSize, wire::kRecordSize)),
                      Clock::now());
        Delivery delivery;
        {
            std::lock_guard lock(m_mutex);
            delivery.slot = m_searchHandler;
        }
        delivery.record = answer->record;
        Deliver(delivery);
    } else if (const auto* challenge = std::get_if<wire::Challenge>(&*message)) {
        OnChallenge(*challenge, sink);
    } else if (const auto* reply = std::get_if<wire::Reply>(&*message)) {
        OnReply(*reply);
    } else if (std::holds_alternative<wire::Probe>(*message)) {
        // Proof that datagrams to the channel get in: when none is heard, not even our own,
        // something on this PC drops the answers too.
        CallbackSlot slot;
        {
            std::lock_guard lock(m_mutex);
            slot = m_searchHandler;
        }
        Notify(slot, VESKOR_PROBE_HEARD, "");
    }
    // Challenge requests and commands are requests to devices: among them this channel's own,
    // which come back to it over the group or broadcast address.
}

void ChannelCore::OnChallenge(const wire::Challenge& challenge, DatagramSink& sink) {
    std::optional<std::vector<std::uint8_t>> command;
    {
        std::lock_guard lock(m_mutex);
        Exchange* exchange = Find(challenge.token, challenge.deviceId);
        // commandSent ignores a duplicate challenge within one try, and after a reported refusal
        // no further command is sent.
        if (exchange == nullptr || exchange->commandSent || exchange->refusalReported) return;
        command = wire::EncodeCommand(exchange->token, exchange->deviceId, challenge.nonce,
                                      exchange->kind, exchange->user, exchange->body,
                                      exchange->password.View());
        if (!command) return;
        exchange->commandSent = true;
        exchange->nonces.push_back(challenge.nonce);
    }
    // Sent after the lock is released, like every callback and send here.
    sink.Send(*command);
}

void ChannelCore::OnReply(const wire::Reply& reply) {
    Delivery delivery;
    {
        std::lock_guard lock(m_mutex);
        Exchange* exchange = Find(reply.token, reply.deviceId);
        // A reply counts only if its token, device, kind and nonce all match an open exchange and
        // a command it sent.
        if (exchange == nullptr || exchange->kind != reply.kind ||
            std::find(exchange->nonces.begin(), exchange->nonces.end(), reply.nonce) ==
                exchange->nonces.end()) {
            return;
        }
        if (wire::HasValidProof(reply, exchange->password.View())) {
            // Proven: the exchange is done, whatever the device answered.
            m_exchanges.erase(m_exchanges.begin() + (exchange - m_exchanges.data()));
        } else if (reply.status == wire::kStatusRefused && !exchange->refusalReported) {
            // A device that refuses the account cannot prove its reply with the password we
            // used. Pass the refusal on once and stop trying, but keep listening until the
            // exchange's window ends: a proven reply still counts, so a forged refusal cannot
            // hide a success that a slow device reports later.
            exchange->refusalReported = true;
            exchange->triesLeft = 0;
        } else {
            // An unproven reply that is not a first refusal is ignored and reaches no callback.
            return;
        }
        delivery.slot = m_replyHandler;
    }
    delivery.code = reply.status;
    delivery.text = wire::StatusText(reply.status);
    delivery.record = reply.record;
    Deliver(delivery);
}

std::optional<Clock::time_point> ChannelCore::Tick(Clock::time_point now, DatagramSink& sink) {
    std::vector<std::vector<std::uint8_t>> retries;
    std::optional<Clock::time_point> next;
    std::optional<std::string> unsentProbe;
    CallbackSlot searchHandler;
    {
        std::lock_guard lock(m_mutex);
        // Takes the pending reason and clears it, so each failure is reported once.
        unsentProbe.swap(m_unsentProbe);
        searchHandler = m_searchHandler;
        // Exchanges whose window has ended are dropped before retries are chosen, so none is
        // retried past its window.
        std::erase_if(m_exchanges, [now](const Exchange& e) { return e.windowEnd <= now; });
        for (Exchange& exchange : m_exchanges) {
            if (exchange.triesLeft > 0 && exchange.nextTry <= now) {
                --exchange.triesLeft;
                // A new challenge request is sent, so the challenge it brings must be answered
                // again.
                exchange.commandSent = false;
                exchange.nextTry = now + kTryInterval;
                // Late timers must not cut the last try short.
                if (exchange.triesLeft == 0) exchange.windowEnd = exchange.nextTry;
                retries.push_back(wire::EncodeChallengeRequest(exchange.token, exchange.deviceId));
            }
            // The wake time is each exchange's next try, or its window end once no tries are left.
            // With no exchanges it stays empty and the thread waits for a datagram or a wake.
            const auto due = exchange.triesLeft > 0 ? exchange.nextTry : exchange.windowEnd;
            next = next ? std::min(*next, due) : due;
        }
    }
    if (unsentProbe) Notify(searchHandler, VESKOR_PROBE_NOT_SENT, *unsentProbe);
    for (const auto& retry : retries) sink.Send(retry);
    return next;
}

// Counts exchanges still open, including one whose refusal was already reported but whose window
// has not ended.
std::size_t ChannelCore::OpenCommands() const {
    std::lock_guard lock(m_mutex);
    return m_exchanges.size();
}

}  // namespace veskor
