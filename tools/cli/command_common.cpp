#include "tools/cli/command_common.h"

#include <cstdio>
#include <cstdlib>

#include "tools/cli/cli_session.h"
#include "tools/cli/commands.h"
#include "tools/cli/record_format.h"

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

int Failure(const char* command, const std::string& message) {
    std::fprintf(stderr, "orvane-cli %s: %s\n", command, message.c_str());
    return kExitFailed;
}

int UsageError(const char* command, const Arguments& arguments) {
    std::fprintf(stderr, "orvane-cli %s: %s\n(see 'orvane-cli %s --help')\n", command,
                 arguments.Error().c_str(), command);
    return kExitUsage;
}

std::string TakePassword(Arguments& arguments) {
    if (auto password = arguments.Value("password")) return *password;
    if (const char* fromEnvironment = std::getenv("ORVANE_PASSWORD")) return fromEnvironment;
    arguments.Reject("--password (or ORVANE_PASSWORD) is required");
    return {};
}

DeviceCommandOptions TakeDeviceCommandOptions(Arguments& arguments) {
    DeviceCommandOptions options;
    options.user = arguments.Required("user");
    options.password = TakePassword(arguments);
    options.interfaceName = arguments.Value("interface").value_or("");
    options.searchSeconds = arguments.Number("seconds", options.searchSeconds, 0.1, 3600);
    options.replySeconds = arguments.Number("timeout", options.replySeconds, 0.1, 3600);
    options.deviceId = arguments.Positional("device ID");
    return options;
}

int RunDeviceCommand(const char* command, const DeviceCommandOptions& options, int kind,
                     const std::function<const void*(const DeviceRecord& found)>& makePayload) {
    std::string error;
    auto session = CliSession::Open(options.interfaceName, error);
    if (!session) return Failure(command, error);

    SearchRounds rounds;
    rounds.seconds = options.searchSeconds;
    session->Search(
        rounds, [](const FoundDevice&) {},
        [&] { return session->Latest(options.deviceId).has_value(); });
    const auto found = session->Latest(options.deviceId);
    if (!found) {
        return Failure(command, "no device with id '" + options.deviceId + "' answered within " +
                                    SecondsText(options.searchSeconds) + " s");
    }

    const DeviceTarget target{&found->record, options.user.c_str(), options.password.c_str()};
    if (!session->SendCommand(*found, target, kind, makePayload(found->record))) {
        return Failure(command, "the command could not be sent (is a field too long?)");
    }
    const auto reply = session->WaitForReply(options.replySeconds);
    if (!reply) {
        std::printf("no reply within %s s\n", SecondsText(options.replySeconds).c_str());
        return kExitFailed;
    }
    std::printf("%s\n", reply->text.c_str());
    return reply->code == 200 ? kExitOk : kExitFailed;
}
