// orvane-cli ping ADDRESS [--timeout MS]: one ICMP echo, as the wizard sends it.

#include <arpa/inet.h>

#include <cstdio>

#include "discovery/address_text.h"
#include "discovery/echo_permission.h"
#include "discovery/system_sources.h"
#include "tools/cli/command_common.h"
#include "tools/cli/commands.h"

namespace {

const char* StatusText(std::uint32_t status) {
    switch (status) {
        case kEchoAnswered:
            return "answered";
        case kEchoNetUnreachable:
            return "network unreachable";
        case kEchoHostUnreachable:
            return "host unreachable";
        case kEchoTimedOut:
            return "timed out";
        default:
            return "no answer";
    }
}

}  // namespace

int RunPing(Arguments& arguments) {
    const double timeoutMs = arguments.Number("timeout", 1000, 1, 60000);
    const std::string address = arguments.Positional("ADDRESS");
    if (!arguments.Finish()) return UsageError("ping", arguments);
    const auto parsed = ParseAddressText(address);
    if (!parsed) return Failure("ping", "not an IPv4 address: " + address);

    const EchoResult result =
        SocketEchoSender().SendEcho(htonl(*parsed), static_cast<std::uint32_t>(timeoutMs));
    if (result.error != EchoError::kNone)
        return Failure("ping",
                       EchoOffReason(result.error, result.systemError, ReadPingGroupRange()));
    std::printf("%s status %u (%s) time %u ms\n", address.c_str(), result.status,
                StatusText(result.status), result.roundTripMs);
    return result.status == kEchoAnswered ? kExitOk : kExitFailed;
}
