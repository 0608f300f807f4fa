#pragma once
// What one channel does with the datagrams it sends and receives, without the socket: probes,
// command exchanges (challenge, proven command, proven reply) with their retries, and the
// delivery of answers and replies to the registered callbacks. Thread-safe; callbacks run on
// the thread that calls Receive, with no lock held.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "heard_records.h"
#include "veskor.h"
#include "wire.h"

namespace veskor {

using Clock = std::chrono::steady_clock;

class DatagramSink {
public:
    virtual ~DatagramSink() = default;
    // True when the datagram left; else errno says why.
    virtual bool Send(std::span<const std::uint8_t> datagram) = 0;
};

// Whether a spread probe names the answers heard in the search as known.
enum class Naming { kNone, kKnownAnswers };

struct CallbackSlot {
    VeskorCallback callback = nullptr;
    void* context = nullptr;
};

class ChannelCore {
public:
    // A try is one challenge request and, once the device answers it, one command.
    static constexpr Clock::duration kTryInterval = std::chrono::seconds(1);
    static constexpr int kMaxTries = 10;
    // Older exchanges are given up when more are open at once.
    static constexpr std::size_t kMaxOpenCommands = 32;
    // Devices that understand it answer a search at a random moment within this window, so
    // that hundreds of answers do not overflow a receive buffer of the system's default size.
    static constexpr std::uint16_t kAnswerWindowMs = VESKOR_ANSWER_WINDOW_MS;

    // tries: how often a command is tried before it is given up (clamped to 1..kMaxTries).
    // heard: where answers are noted and spread probes take their known answers from.
    explicit ChannelCore(int tries, HeardRecords& heard = ProcessHeardRecords());
    ~ChannelCore();

    void SetSearchHandler(CallbackSlot slot);
    void SetReplyHandler(CallbackSlot slot);

    // Sends a probe asking for answers spread over `windowMs`, then a plain one for devices
    // that do not know the window; devices that do know it let their spread answer cover the
    // plain probe. With kKnownAnswers the known answers go before them: the answers heard on any
    // channel since the search began, whose devices stay silent. A window of 0 sends the plain
    // probe alone: every device answers at once, and a new search begins for every channel;
    // with paceUs > 0 a paced probe goes before it, asking a crowded link for its answers at
    // that pace. True when every probe left; else the next Tick tells the search handler why
    // (VESKOR_PROBE_NOT_SENT), on the thread that runs the callbacks.
    bool Search(DatagramSink& sink, std::uint16_t windowMs = kAnswerWindowMs,
                Naming naming = Naming::kKnownAnswers, std::uint16_t paceUs = 0);
    // False for bad arguments, or when the first datagram could not be sent.
    bool StartCommand(const DeviceTarget& target, std::int32_t kind, const void* payload,
                      Clock::time_point now, DatagramSink& sink);
    void Receive(std::span<const std::uint8_t> datagram, DatagramSink& sink);
    // Reports a probe that could not be sent, retries and gives up commands that are due;
    // returns when it wants to run next.
    std::optional<Clock::time_point> Tick(Clock::time_point now, DatagramSink& sink);

    std::size_t OpenCommands() const;

private:
    struct Exchange;

    void OnChallenge(const wire::Challenge& challenge, DatagramSink& sink);
    void OnReply(const wire::Reply& reply);
    Exchange* Find(const wire::Token& token, const std::string& deviceId);

    const int m_tries;
    HeardRecords& m_heard;
    mutable std::mutex m_mutex;
    CallbackSlot m_searchHandler;
    CallbackSlot m_replyHandler;
    std::vector<Exchange> m_exchanges;         // oldest first
    std::optional<std::string> m_unsentProbe;  // why a probe did not leave, until reported
};

}  // namespace veskor
