#pragma once
// Which command replies count for the command in flight (orvane-cli, the wizard's pass over
// many cameras). A channel keeps listening for a command's replies after the program has moved
// on (the other channel's copy, a retry's, a proven reply after a refusal), and the library
// hands a reply over without saying which of the program's commands it answers, nor its kind:
// only the device's record tells who sent it. So a reply counts only while a command is in
// flight, only from the device that command went to, and not when it repeats a reply to an
// earlier command to that same device (a command is sent only to change something, so its own
// reply differs from those before it).

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "veskor.h"

struct CommandReply {
    int code = 0;
    std::string text;
    DeviceRecord record{};
    std::chrono::steady_clock::time_point at{};  // when it came in
};

class ReplyMatcher {
public:
    // A command to the device `deviceId` goes out: the replies kept so far no longer count.
    void Start(const std::string& deviceId);
    // The command in flight is over: replies that come now count for nothing.
    void End();
    // Keeps `reply` when it answers the command in flight; false when it is dropped.
    bool Take(const CommandReply& reply);

    bool Empty() const { return m_replies.empty(); }
    // The first reply kept.
    std::optional<CommandReply> First() const;
    // The first 200 kept, else the first other status but 401 (a refusal proves nothing).
    std::optional<CommandReply> Proven() const;

private:
    bool m_inFlight = false;
    std::string m_deviceId;
    std::vector<CommandReply> m_replies;
    // What the earlier commands to the same device kept: their late copies are dropped.
    std::vector<CommandReply> m_earlier;
};
