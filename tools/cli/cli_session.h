#pragma once
// Both discovery channels of one orvane-cli run, with what their callbacks collect. The
// channels close before the collections go, so no callback outlives what it writes to.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "veskor.h"

struct CommandReply {
    int code = 0;
    std::string text;
    DeviceRecord record{};
};

class CliSession {
public:
    // Opens the multicast and the broadcast channel; with an interface name, probes and
    // commands leave through that interface. Nothing, with error set, on failure.
    static std::unique_ptr<CliSession> Open(const std::string& interfaceName, std::string& error);
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    // Probes both channels for up to seconds; with wantedId, stops as soon as that device
    // answered. The devices in the order of their first answer, one per id.
    std::vector<DeviceRecord> Search(double seconds, const std::string* wantedId = nullptr);

    // Sends a command on the broadcast, then on the multicast channel, as the wizard does.
    // False when neither channel took it.
    bool SendCommand(const DeviceTarget& target, int kind, const void* payload);
    // The decisive reply within seconds of the send: the first proven reply (anything but a
    // 401, which the library passes on unproven). A 401 counts only when no proven reply came
    // by the end of the exchange's tries, since anyone on the link can forge one. Nothing
    // without any reply.
    std::optional<CommandReply> WaitForReply(double seconds);

private:
    CliSession() = default;
    static int32_t OnFound(int32_t code, const char* text, const void* record, void* context);
    static int32_t OnReply(int32_t code, const char* text, const void* record, void* context);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<DeviceRecord> m_devices;
    std::vector<CommandReply> m_replies;
    std::chrono::steady_clock::time_point m_commandSent;
    VeskorHandle m_multicast = nullptr;
    VeskorHandle m_broadcast = nullptr;
};
