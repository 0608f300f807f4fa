/*
 * Checks two things: that the ping group range file reads as its two numbers joined by one space,
 * or as empty text when it is missing or malformed, and that the echo error line names the check,
 * the cause and a remedy.
 */
#include "net/echo_permission.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/base/temp_dir.h"

namespace {

TEST(PingGroupRange, ReadsTheTwoNumbersOrNothing) {
    TempDir dir;
    // The tab between the numbers comes back as a single space, the form the reason line later
    // shows in brackets.
    EXPECT_EQ(ReadPingGroupRange(dir.Write("range", "1\t0\n").c_str()), "1 0");
    EXPECT_EQ(ReadPingGroupRange(dir.Write("range", "0\t2147483647\n").c_str()), "0 2147483647");
    EXPECT_EQ(ReadPingGroupRange(dir.Write("range", "garbage\n").c_str()), "");
    // A file that was never written gives the same empty text as a malformed one.
    EXPECT_EQ(ReadPingGroupRange(dir.File("missing").c_str()), "");
}

// One error, its errno value and the range text, with every fragment the composed line has to
// contain; fragments are matched anywhere, not in order.
struct ReasonCase {
    EchoError error;
    int systemError;
    std::string range;
    std::vector<std::string> said;  // every one of these is in the line
};

TEST(EchoOffReason, SaysTheCheckIsOffWhyAndWhatHelps) {
    const ReasonCase cases[] = {
        {EchoError::kNotInPingGroups,
         EACCES,
         "1 0",
         {"occupancy check is off", "net.ipv4.ping_group_range (1 0)", "user's groups",
          "sysctl -w net.ipv4.ping_group_range=\"0 2147483647\""}},
        {EchoError::kNotInPingGroups, EACCES, "", {"ping_group_range (unreadable)"}},
        {EchoError::kNoSocket, EMFILE, "0 10", {"occupancy check is off", "Too many open files"}},
        {EchoError::kSendFailed, EPERM, "0 10", {"could not be sent", "Operation not permitted"}},
    };
    for (const ReasonCase& c : cases) {
        const std::string reason = EchoOffReason(c.error, c.systemError, c.range);
        for (const std::string& part : c.said)
            EXPECT_NE(reason.find(part), std::string::npos) << part << " in: " << reason;
    }
    // With no error there is nothing to explain, so the line is empty even when a range is given.
    EXPECT_EQ(EchoOffReason(EchoError::kNone, 0, "0 10"), "");
}

}  // namespace
