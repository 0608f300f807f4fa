// orvane-cli ping ADDRESS [--timeout MS] [--json]: one ICMP echo, as the wizard sends it.

#include <arpa/inet.h>

#include <cstdio>

#include "net/address_text.h"
#include "net/echo_permission.h"
#include "net/system_sources.h"
#include "tools/cli/command_common.h"
#include "tools/cli/commands.h"
#include "tools/cli/output_fields.h"

namespace {

// What the echo's status says, as a word for JSON and as a line's end for people.
struct StatusWords {
    const char* word;
    const char* line;
};

// Any status not listed here gets the general "no-answer" words.
StatusWords WordsOf(std::uint32_t status) {
    switch (status) {
        case kEchoAnswered:
            return {"answered", "answered"};
        case kEchoNetUnreachable:
            return {"network-unreachable", "no answer: the network is unreachable"};
        case kEchoHostUnreachable:
            return {"host-unreachable", "no answer: the host is unreachable"};
        case kEchoTimedOut:
            return {"timed-out", "no answer in time"};
        default:
            return {"no-answer", "no answer"};
    }
}

}  // namespace

int RunPing(Arguments& arguments) {
    // The timeout is in milliseconds, from 1 to 60000, with 1000 as the default.
    const double timeoutMs = arguments.Number("timeout", 1000, 1, 60000);
    const bool json = arguments.Flag("json");
    const std::string address = arguments.Positional("ADDRESS");
    if (!arguments.Finish()) return UsageError("ping", arguments);
    const auto parsed = ParseAddressText(address);
    // An address that does not parse is a usage error, not a failed ping.
    if (!parsed) return Failure("ping", "not an IPv4 address: " + address, kExitUsage);

    // The cast drops any fraction, so 1500.7 waits 1500 ms.
    const auto waitMs = static_cast<std::uint32_t>(timeoutMs);
    // The parsed address is put into network byte order with htonl before it goes to the sender.
    const EchoResult result = SocketEchoSender().SendEcho(htonl(*parsed), waitMs);
    // A send error means the echo could not go out at all. The message comes from EchoOffReason,
    // given the system error and the ping group range.
    if (result.error != EchoError::kNone)
        return Failure("ping",
                       EchoOffReason(result.error, result.systemError, ReadPingGroupRange()));
    const bool answered = result.status == kEchoAnswered;
    const StatusWords words = WordsOf(result.status);
    // In JSON, ms is null unless the echo was answered.
    if (json) {
        std::printf(
            "%s\n",
            FieldsJson({{"address", address},
                        {"outcome", words.word},
                        {"answered", answered ? "true" : "false", true},
                        {"ms", answered ? std::to_string(result.roundTripMs) : "null", true}})
                .c_str());
    } else if (answered) {
        std::printf("%s answered in %u ms\n", address.c_str(), result.roundTripMs);
    } else {
        std::printf("%s: %s (waited %u ms)\n", address.c_str(), words.line, waitMs);
    }
    // A printed "no answer" still exits with kExitFailed, so scripts can test the status alone.
    return answered ? kExitOk : kExitFailed;
}
