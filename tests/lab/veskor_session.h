// The PC end for lab tests: both discovery channels of the search library, opened on the PC's
// lab adapter, with what their callbacks reported.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "veskor.h"

namespace labtest {

enum class Channel { Multicast = 0, Broadcast = 1 };

struct CommandReply {
    int32_t code = 0;
    std::string text;
    DeviceRecord record{};
};

class VeskorSession {
public:
    // Opens both channels on the adapter with that address; call it inside the PC namespace.
    VeskorSession(const std::string& adapterAddress, const std::string& mask);
    ~VeskorSession();
    VeskorSession(const VeskorSession&) = delete;
    VeskorSession& operator=(const VeskorSession&) = delete;

    bool ok() const { return multicast_ != nullptr && broadcast_ != nullptr; }

    // Probes as the wizard does (multicast, a pause, broadcast) until every id has answered on
    // both channels or the time is up. True when all were found on both.
    bool SearchUntilFound(const std::vector<std::string>& ids, std::chrono::milliseconds limit);
    // The records reported on a channel since the last ForgetFound, by id (the newest).
    std::map<std::string, DeviceRecord> Found(Channel channel);
    // How many answers each id sent on a channel since the last ForgetFound.
    std::map<std::string, int> AnswerCounts(Channel channel);
    void ForgetFound();

    // Sends a command on one channel; the library's result (0: taken).
    int32_t Send(Channel channel, const DeviceRecord& target, const std::string& user,
                 const std::string& password, int32_t kind, const void* payload);
    // Waits for the first command reply after the last ForgetReplies.
    std::optional<CommandReply> WaitReply(std::chrono::milliseconds limit);
    std::vector<CommandReply> Replies();
    void ForgetReplies();

    // A record of a camera found on either channel.
    std::optional<DeviceRecord> Record(const std::string& id);
    // The channel itself, for code under test that sends on the session's channels.
    VeskorHandle Handle(Channel channel) const {
        return channel == Channel::Multicast ? multicast_ : broadcast_;
    }

private:
    static int32_t OnMulticastAnswer(int32_t, const char*, const void* record, void* context);
    static int32_t OnBroadcastAnswer(int32_t, const char*, const void* record, void* context);
    static int32_t OnReply(int32_t code, const char* text, const void* record, void* context);
    void Store(Channel channel, const void* record);
    bool AllFound(const std::vector<std::string>& ids);

    VeskorHandle multicast_ = nullptr;
    VeskorHandle broadcast_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, DeviceRecord> found_[2];
    std::map<std::string, int> answerCounts_[2];
    std::vector<CommandReply> replies_;
};

// A copy of the target's record with new network settings, to pass from its ip field on.
DeviceRecord WithNetwork(const DeviceRecord& target, const std::string& ip, const std::string& mask,
                         const std::string& gateway, bool dhcp);

}  // namespace labtest
