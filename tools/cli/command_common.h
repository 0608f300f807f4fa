#pragma once
// What the commands of orvane-cli share: error reports, the account, and the run of one device
// command (find the device, send, wait for its reply).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/change_log.h"
#include "configure/plan_checks.h"
#include "tools/cli/arguments.h"
#include "tools/cli/command_report.h"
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
// Appends a line to the change log; a failure is reported as ReportChangeLogFailure does.
void LogChange(const char* command, const std::string& line);
// The end of a device command whose device did not answer its search: `entry` logged as no
// answer, "no `device` answered within S s", exit status kExitUnreachable.
int EndWithoutDevice(const char* command, ChangeEntry& entry, CommandReport& report,
                     const std::string& device, double searchSeconds);

// The options every device command takes.
struct DeviceCommandOptions {
    std::string deviceId;
    std::string user;
    std::optional<std::string> password;  // --password or ORVANE_PASSWORD, else asked for;
                                          // never printed
    std::string interfaceName;
    double searchSeconds = 3;
    double replySeconds = 8;
    bool verify = true;         // search for the device afterwards to see the change
    double verifySeconds = 10;  // how long that search may take
    bool force = false;         // send also to an id that several devices answer to
    bool json = false;          // the outcome as one JSON object
    // ONVIF devices: the password may go in clear where the device asks for it
    bool plainPassword = false;
    CommandEnd* quiet = nullptr;  // when set, nothing is printed: the end is written there
    std::string batch;            // the change-log entry's batch id (assign); empty: none
};

// The camera password: --password, else the environment variable ORVANE_PASSWORD (which keeps
// it out of the process list); nothing when neither gives one.
std::optional<std::string> TakePassword(Arguments& arguments);
// The password given, else asked for on the terminal without echo. Nothing, with the usage
// error printed, when there is no terminal to ask on.
std::optional<std::string> PasswordOrAsk(const char* command,
                                         const std::optional<std::string>& given,
                                         const std::string& user, const std::string& camera);

// Takes ID, --user, --password (or ORVANE_PASSWORD), --interface, --seconds, --timeout,
// --no-verify, --verify-seconds, --force, --plain-password and --json.
DeviceCommandOptions TakeDeviceCommandOptions(Arguments& arguments);

// What a device's record shows that differs from what the command asked for, as name=value
// pairs; empty when the command shows.
using ChangeCheck = std::function<std::string(const DeviceRecord& now)>;

// One device command: what it sends and how its effect shows.
struct DeviceCommand {
    const char* name;  // "set-network", ...
    int kind;          // SetNetwork, ...
    // Builds the payload from the device's record (fills the outgoing record or text).
    std::function<const void*(const DeviceRecord& found)> makePayload;
    ChangeCheck check;
    CameraSettings requested;   // for the change log
    bool takesAddress = false;  // DHCP: the camera chooses its address; tell which
};

// The change-log entry of `command` to options.deviceId, as requested, before it is sent.
ChangeEntry CommandEntry(const DeviceCommand& command, const DeviceCommandOptions& options);

// Finds the device by its id, sends the command on both channels and reports the reply; then,
// unless told not to, searches for the device until it shows the change or the time is up:
// "done and verified", "done, not yet seen" or "not confirmed: the camera now reports ...".
// A refusal (401) proves nothing, since anyone on the link can send one: after a short grace
// for the camera's proven reply, a search decides, refused unless the camera shows the change.
// After no reply the same search says whether the change was made.
// The change log gets the command with the device's settings before, what was requested and
// the outcome, and a confirmation when the search shows the change.
// Devices with different MAC addresses that answer to the id would all take the command: then
// nothing is sent unless options.force.
// Exit status: kExitOk, kExitRefused (401), kExitCameraError (400, 500), kExitUnreachable (no
// such device, no reply and no change seen), kExitNotConfirmed, kExitSharedId.
int RunDeviceCommand(const DeviceCommand& command, const DeviceCommandOptions& options);

class CliSession;
struct FoundDevice;
// RunDeviceCommand's run once the device was found (`found`, by a search on `session`, whose
// channels the command goes out on), for a caller that found many devices in one search; the
// password is options.password, never asked for.
int SendDeviceCommand(const DeviceCommand& command, const DeviceCommandOptions& options,
                      CliSession& session, const FoundDevice& found);
