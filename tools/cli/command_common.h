#pragma once
// What the commands of orvane-cli share: error reports, the account, and the run of one device
// command (find the device, send, wait for its reply).

#include <functional>
#include <string>

#include "tools/cli/arguments.h"
#include "veskor.h"

// Prints "orvane-cli COMMAND: message" to stderr and returns kExitFailed.
int Failure(const char* command, const std::string& message);
// A number of seconds as the messages show it ("2.5").
std::string SecondsText(double seconds);
// Prints the argument error and a hint to --help; returns kExitUsage.
int UsageError(const char* command, const Arguments& arguments);

// The options every device command takes.
struct DeviceCommandOptions {
    std::string deviceId;
    std::string user;
    std::string password;  // from --password or ORVANE_PASSWORD; never printed
    std::string interfaceName;
    double searchSeconds = 3;
    double replySeconds = 8;
};

// The camera password: --password, else the environment variable ORVANE_PASSWORD (which keeps
// it out of the process list); an argument error when there is neither.
std::string TakePassword(Arguments& arguments);

// Takes ID, --user, --password (or ORVANE_PASSWORD), --interface, --seconds and --timeout.
DeviceCommandOptions TakeDeviceCommandOptions(Arguments& arguments);

// Finds the device by its id, builds the payload from its record (makePayload fills the
// outgoing record or text), sends the command on both channels and reports the reply.
// kExitOk only for a "200".
int RunDeviceCommand(const char* command, const DeviceCommandOptions& options, int kind,
                     const std::function<const void*(const DeviceRecord& found)>& makePayload);
