/*
 * Turns the outcome of an echo that could not be sent into one sentence a user can act on, and
 * reads the ping group range that one of those sentences quotes; the caller reads the range and
 * passes it to EchoOffReason.
 */
#include "net/echo_permission.h"

#include <cstring>
#include <fstream>
#include <sstream>

std::string ReadPingGroupRange(const char* path) {
    std::ifstream file(path);
    long first = 0, last = 0;
    // Both numbers must read as integers, so a missing file, a single number or other text gives
    // the empty string, which EchoOffReason shows as "unreadable".
    if (!(file >> first >> last)) return {};
    // Printing the numbers again evens out the spacing: "0\t2147483647" comes out as "0
    // 2147483647".
    return std::to_string(first) + " " + std::to_string(last);
}

std::string EchoOffReason(EchoError error, int systemError, const std::string& pingGroupRange) {
    const std::string off =
        "the occupancy check is off (an address that may be taken counts as taken): ";
    switch (error) {
        case EchoError::kNone:
            return {};
        case EchoError::kNotInPingGroups:
            return off + "this user may not send echo requests: net.ipv4.ping_group_range (" +
                   (pingGroupRange.empty() ? std::string("unreadable") : pingGroupRange) +
                   ") leaves out the user's groups. An administrator can let every group ping "
                   "with: sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"";
        case EchoError::kNoSocket:
            return off + "no echo socket may be opened: " + std::strerror(systemError);
        case EchoError::kSendFailed:
            // kSendFailed, like any value outside the cases above, ends in the sentence after the
            // switch.
            break;
    }
    return off + "the echo could not be sent: " + std::strerror(systemError);
}
