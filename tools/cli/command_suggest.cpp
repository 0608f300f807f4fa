// orvane-cli suggest [--json]: the PC's own address and the settings the wizard would propose
// for a camera (a free address on the PC's subnet, its mask and gateway).

#include <chrono>
#include <cstdio>
#include <thread>

#include "base/text_field.h"
#include "net/echo_permission.h"
#include "net/icmp_echo.h"
#include "net/system_sources.h"
#include "tools/cli/command_common.h"
#include "tools/cli/commands.h"
#include "tools/cli/output_fields.h"

int RunSuggest(Arguments& arguments) {
    const bool json = arguments.Flag("json");
    if (!arguments.Finish()) return UsageError("suggest", arguments);
    CIcmpEcho& echo = GetIcmpEcho();
    const std::string address = GetLocalIPv4(echo);
    if (address.empty())
        return Failure("suggest",
                       "no adapter with an IPv4 address: there is no subnet to propose in");
    echo.StartSuggestion(address.c_str());
    while (echo.IsSuggestionPending()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    DeviceRecord* suggestion = nullptr;
    echo.GetSuggestion(&suggestion);
    if (!suggestion) return Failure("suggest", "the adapter list cannot be read");
    const std::string echoOff =
        echo.LastEchoError() == EchoError::kNone
            ? std::string()
            : EchoOffReason(echo.LastEchoError(), echo.LastEchoSystemError(), ReadPingGroupRange());
    if (FieldText(suggestion->ip).empty()) {
        // Without echo no address can be told free: proposing one could take a camera's.
        return Failure("suggest",
                       "no free address can be proposed: " +
                           (echoOff.empty() ? "every address of the subnet answered" : echoOff));
    }

    const std::vector<OutputField> fields = {{"pc-address", address},
                                             {"ip", FieldText(suggestion->ip)},
                                             {"mask", FieldText(suggestion->mask)},
                                             {"gateway", FieldText(suggestion->gateway)}};
    if (json) {
        std::printf("%s\n", FieldsJson(fields).c_str());
    } else {
        for (const OutputField& field : fields)
            std::printf("%s %s\n", field.name.c_str(), field.value.c_str());
    }
    if (!echoOff.empty()) std::fprintf(stderr, "orvane-cli suggest: %s\n", echoOff.c_str());
    return kExitOk;
}
