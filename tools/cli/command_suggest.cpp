// orvane-cli suggest: the PC's own address and the settings the wizard would propose for a
// camera (a free address on the PC's subnet, its mask and gateway).

#include <chrono>
#include <cstdio>
#include <thread>

#include "base/text_field.h"
#include "discovery/echo_permission.h"
#include "discovery/icmp_echo.h"
#include "discovery/system_sources.h"
#include "tools/cli/command_common.h"
#include "tools/cli/commands.h"

int RunSuggest(Arguments& arguments) {
    if (!arguments.Finish()) return UsageError("suggest", arguments);
    CIcmpEcho& echo = GetIcmpEcho();
    const std::string address = GetLocalIPv4(echo);
    echo.StartSuggestion(address.c_str());
    while (echo.IsSuggestionPending()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    DeviceRecord* suggestion = nullptr;
    echo.GetSuggestion(&suggestion);
    if (!suggestion) return Failure("suggest", "the adapter list cannot be read");

    std::printf("pc-address %s\n", address.c_str());
    std::printf("ip %s\n", FieldText(suggestion->ip).c_str());
    std::printf("mask %s\n", FieldText(suggestion->mask).c_str());
    std::printf("gateway %s\n", FieldText(suggestion->gateway).c_str());
    if (echo.LastEchoError() != EchoError::kNone) {
        std::fprintf(
            stderr, "orvane-cli suggest: %s\n",
            EchoOffReason(echo.LastEchoError(), echo.LastEchoSystemError(), ReadPingGroupRange())
                .c_str());
    }
    return kExitOk;
}
