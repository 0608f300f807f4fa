/*
 * Filters the replies the search library hands over so that only those answering the command in
 * flight are kept. Start opens a window for one device, and when the device is the same as before
 * it carries the previous window's replies into the earlier list. Take admits a reply only inside
 * that window, only from that device and only when it is unlike every earlier one. End closes the
 * window. First and Proven then pick from the kept replies in arrival order.
 */
#include "configure/reply_matcher.h"

#include <algorithm>
#include <cstring>

#include "base/text_field.h"

namespace {

bool SameReply(const CommandReply& a, const CommandReply& b) {
    // Compares the status and the record's bytes but neither the text nor the arrival time, so a
    // late copy that came in at another moment still matches.
    return a.code == b.code && std::memcmp(&a.record, &b.record, sizeof a.record) == 0;
}

}  // namespace

void ReplyMatcher::Start(const std::string& deviceId) {
    // Consecutive commands to the same device pile their replies into m_earlier. A command to
    // another device starts afresh, so A, then B, then A again forgets A's first replies.
    if (deviceId == m_deviceId)
        m_earlier.insert(m_earlier.end(), m_replies.begin(), m_replies.end());
    else
        m_earlier.clear();
    m_replies.clear();
    m_deviceId = deviceId;
    m_inFlight = true;
}

void ReplyMatcher::End() {
    m_inFlight = false;
}

bool ReplyMatcher::Take(const CommandReply& reply) {
    if (!m_inFlight || FieldText(reply.record.id) != m_deviceId) return false;
    if (std::any_of(m_earlier.begin(), m_earlier.end(),
                    [&](const CommandReply& earlier) { return SameReply(earlier, reply); }))
        return false;
    m_replies.push_back(reply);
    return true;
}

std::optional<CommandReply> ReplyMatcher::First() const {
    if (m_replies.empty()) return std::nullopt;
    return m_replies.front();
}

std::optional<CommandReply> ReplyMatcher::Proven() const {
    auto done = std::find_if(m_replies.begin(), m_replies.end(),
                             [](const CommandReply& reply) { return reply.code == 200; });
    // Example: kept codes 401, 500, 200 give the 200; 401, 500 give the 500; only 401s give
    // nullopt.
    if (done == m_replies.end()) {
        done = std::find_if(m_replies.begin(), m_replies.end(),
                            [](const CommandReply& reply) { return reply.code != 401; });
    }
    if (done == m_replies.end()) return std::nullopt;
    return *done;
}
