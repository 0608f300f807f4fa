#pragma once
// The commands of orvane-cli. A command is one command_*.cpp file with its run function,
// declared here and listed once in the table of commands.cpp.

#include <span>

#include "tools/cli/arguments.h"

struct CliCommand {
    const char* name;
    const char* usage;  // the arguments after the name
    const char* help;   // one line
    int (*run)(Arguments& arguments);
};

// Exit statuses shared by all commands.
inline constexpr int kExitOk = 0;      // done (a device command: the camera said 200, or shows it)
inline constexpr int kExitFailed = 1;  // anything else that went wrong
inline constexpr int kExitUsage = 2;   // the arguments or their values
// Exit statuses of the commands that talk to a camera (wifi over its web port; set-network,
// set-port and set-name over the search library).
inline constexpr int kExitRefused = 3;       // the camera refused the account
inline constexpr int kExitUnreachable = 4;   // no connection, no such camera, or no answer in time
inline constexpr int kExitCameraError = 5;   // the camera answered with an error (400, 500); a
                                             // failed check
inline constexpr int kExitWifiInUse = 6;     // check: the camera is connected by WiFi
inline constexpr int kExitNotConfirmed = 7;  // the camera said 200 but reports other values
inline constexpr int kExitSharedId = 8;      // not sent: several devices answer to the id (--force)
inline constexpr int kExitSomeFailed = 9;    // assign: some cameras did not take their settings

std::span<const CliCommand> Commands();

int RunSearch(Arguments& arguments);
int RunSetNetwork(Arguments& arguments);
int RunSetPort(Arguments& arguments);
int RunSetName(Arguments& arguments);
int RunAdapters(Arguments& arguments);
int RunSuggest(Arguments& arguments);
int RunPing(Arguments& arguments);
int RunWifi(Arguments& arguments);
int RunHistory(Arguments& arguments);
int RunAssign(Arguments& arguments);
int RunOnvif(Arguments& arguments);
