#pragma once
// What the commands of orvane-cli share: error reports, the account, and the run of one device
// command (find the device, send, wait for its reply).

#include <functional>
#include <string>
#include <vector>

#include "base/change_log.h"
#include "tools/cli/arguments.h"
#include "tools/cli/commands.h"
#include "veskor.h"

// Prints "orvane-cli COMMAND: message" to stderr and returns kExitFailed, or the status given.
int Failure(const char* command, const std::string& message, int status = kExitFailed);
// A number of seconds as the messages show it ("2.5").
std::string SecondsText(double seconds);
// Prints the argument error and a hint to --help; returns kExitUsage.
int UsageError(const char* command, const Arguments& arguments);
// Says on stderr, the first time in the run, that the change log could not be written and why;
// the command goes on.
void ReportChangeLogFailure(const char* command, const std::string& error);

// The options every device command takes.
struct DeviceCommandOptions {
    std::string deviceId;
    std::string user;
    std::string password;  // from --password or ORVANE_PASSWORD; never printed
    std::string interfaceName;
    double searchSeconds = 3;
    double replySeconds = 8;
    bool verify = true;         // search for the device afterwards to see the change
    double verifySeconds = 10;  // how long that search may take
    bool force = false;         // send also to an id that several devices answer to
};

// The camera password: --password, else the environment variable ORVANE_PASSWORD (which keeps
// it out of the process list); an argument error when there is neither.
std::string TakePassword(Arguments& arguments);

// Takes ID, --user, --password (or ORVANE_PASSWORD), --interface, --seconds, --timeout,
// --no-verify, --verify-seconds and --force.
DeviceCommandOptions TakeDeviceCommandOptions(Arguments& arguments);

struct ExpectedField {
    const char* name;
    std::string now;     // what the device's record shows
    std::string wanted;  // what the command asked for
};
// name=value (the value shown now) of every field that differs from its wanted value,
// separated by blanks; empty when all agree.
std::string Differing(const std::vector<ExpectedField>& fields);

// What a device's record shows that differs from what the command asked for, as name=value
// pairs; empty when the command shows.
using ChangeCheck = std::function<std::string(const DeviceRecord& now)>;

// Finds the device by its id, builds the payload from its record (makePayload fills the
// outgoing record or text), sends the command on both channels and reports the reply; then,
// unless told not to, searches for the device until it shows the change (check) or the time is
// up: "done and verified", "done, not yet seen" or "not confirmed: the camera now reports ...".
// The change log gets the command with the device's settings before, `requested` and the
// outcome, and a confirmation when the search shows the change.
// Devices with different MAC addresses that answer to the id would all take the command: then
// nothing is sent unless options.force.
// Exit status: kExitOk, kExitRefused (401), kExitCameraError (400, 500), kExitUnreachable (no
// such device, no reply and no change seen), kExitNotConfirmed, kExitSharedId.
int RunDeviceCommand(const char* command, const DeviceCommandOptions& options, int kind,
                     const std::function<const void*(const DeviceRecord& found)>& makePayload,
                     const ChangeCheck& check, const CameraSettings& requested);
