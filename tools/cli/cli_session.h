#pragma once
// Both discovery channels of one orvane-cli run, with what their callbacks collect. The
// channels close before the collections go, so no callback outlives what it writes to.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "configure/reply_matcher.h"
#include "discovery/answer_windows.h"
#include "discovery/search_diagnosis.h"
#include "net/adapter_table.h"
#include "veskor.h"

// A device as a search found it: its latest record, the adapter whose subnet holds its address
// (empty when none of the searched adapters' does) and the distinct
// MAC addresses that answered to its id (more than one: devices share the id).
struct FoundDevice {
    DeviceRecord record{};
    std::string adapter;
    std::vector<std::string> macs;
};

// How long a search probes: the wizard's rounds (a multicast probe, a pause, a broadcast
// probe), after which it waits for the last probes' answers; or, with seconds, rounds until
// that time is up, the last early enough for its answers to come in by then.
struct SearchRounds {
    int cycles = 5;
    std::chrono::milliseconds interval{200};
    std::optional<double> seconds;
    // Runs beside every multicast probe (orvane-cli's WS-Discovery probe); empty: nothing.
    std::function<void()> alongside;
};

class CliSession {
public:
    // Opens the multicast and the broadcast channel. With an interface name, probes and
    // commands leave through that adapter; without, probes leave through every adapter of the
    // table that has an address. A command is tried for about `replySeconds` (the library gives
    // each try a second, at most 10 tries). Nothing, with error set, on failure.
    static std::unique_ptr<CliSession> Open(const std::string& interfaceName, std::string& error,
                                            double replySeconds = 5);
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    // The adapters that probes leave through.
    const std::vector<AdapterEntry>& Adapters() const { return m_adapters; }
    // Every adapter of the PC, searched or not: the subnets and addresses that are its own.
    const AdapterTable& PcAdapters() const { return m_pcAdapters; }

    // Forgets what earlier searches found, then probes in rounds and waits for their answers.
    // onFound runs on the calling thread for every device on its first answer, as soon as it is in,
    // and again whenever another MAC address answers to its id; the search ends early once done()
    // is true (checked after every such report and every probe).
    void Search(
        const SearchRounds& rounds, const std::function<void(const FoundDevice&)>& onFound,
        const std::function<bool()>& done = [] { return false; });
    // What the running or last search saw besides devices: probes heard, probes not sent.
    SearchFacts Facts();
    // The latest record of a device found by the running or last search.
    std::optional<FoundDevice> Latest(const std::string& id);

    // Sends a command on the broadcast, then on the multicast channel, as the wizard does,
    // through the adapter the device was found on. False when neither channel took it. From
    // now until EndCommand, replies count only as ReplyMatcher says: from that device, and no
    // late copy of a reply to an earlier command.
    bool SendCommand(const FoundDevice& device, const DeviceTarget& target, int kind,
                     const void* payload);
    // The command sent last is over: replies that come from now on are dropped, so that the
    // channels can carry the next command.
    void EndCommand();
    // The first reply within seconds of the send (no longer than the command is tried): a
    // proven one (anything but a 401), or a refusal (401), which the library passes on
    // unproven since the refusing device cannot prove it with the password sent. Nothing
    // without any reply.
    std::optional<CommandReply> WaitForReply(double seconds);
    // A proven reply that came in already or comes within `wait`: the first 200, else the first
    // other status but 401. Anyone on the link can forge a refusal, and the library keeps
    // listening for the proven reply after one.
    std::optional<CommandReply> WaitForProvenReply(std::chrono::steady_clock::duration wait);
    // When the last command was sent.
    std::chrono::steady_clock::time_point CommandSent();

private:
    CliSession() = default;
    static int32_t OnFound(int32_t code, const char* text, const void* record, void* context);
    static int32_t OnReply(int32_t code, const char* text, const void* record, void* context);
    // Returns the window the probe asked for.
    std::chrono::milliseconds Probe(VeskorHandle channel);
    // Hands new devices to onFound until `until`, done() or, when given, enough(); false once
    // done.
    bool Collect(std::chrono::steady_clock::time_point until,
                 const std::function<void(const FoundDevice&)>& onFound,
                 const std::function<bool()>& done, const std::function<bool()>& enough = {});
    std::string AdapterOf(const DeviceRecord& record) const;

    std::vector<AdapterEntry> m_adapters;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    AdapterTable m_pcAdapters{};
    std::vector<FoundDevice> m_devices;  // in the order of their first answer
    std::unordered_map<std::string, std::size_t> m_deviceIndex;  // id -> m_devices
    std::deque<std::size_t> m_toReport;  // m_devices (new or with a new MAC) for onFound
    SearchFacts m_facts;                 // of the running or last search
    AnswerWindows m_windows{std::chrono::milliseconds(VESKOR_ANSWER_WINDOW_MS)};
    ReplyMatcher m_replies;
    std::chrono::steady_clock::time_point m_commandSent;
    std::chrono::steady_clock::duration m_exchangeWindow{};  // how long a command is tried
    VeskorHandle m_multicast = nullptr;
    VeskorHandle m_broadcast = nullptr;
};
