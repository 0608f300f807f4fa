#pragma once
// How a device command (set-network, set-port, set-name) tells what happened: in text, the
// camera's replies as they come ("200 OK"), facts on lines of their own ("address 10.77.200.1")
// and one closing line with the outcome, or on stderr the failure; with --json, one JSON
// object at the end with the same facts (see the manual page for its fields).

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tools/cli/output_fields.h"

// How a command ended, for a caller that reports it in its own words (assign).
struct CommandEnd {
    int status = 0;
    std::string outcome;  // "done", "refused", ...
    std::string message;  // the closing line
};

class CommandReport {
public:
    // With `quiet`, nothing is printed: End writes the end there.
    CommandReport(const char* command, std::string deviceId, bool json,
                  CommandEnd* quiet = nullptr);

    // The command left now: JSON gives the times of replies and outcome from here.
    void Sent();
    // A reply of the camera, as its status line; proven: it carries the camera's proof (a
    // refusal never does); `at`: when it came in.
    void Reply(int code, const std::string& text, bool proven,
               std::chrono::steady_clock::time_point at);
    // A fact on a line of its own in text; `field` in JSON (replaced when given again).
    void Note(const std::string& line, const OutputField& field);
    // Whether a search after the command showed the change; unknown unless called.
    void Verified(bool shown);

    // Ends the command with its outcome word ("done", "refused", ...) and exit status: `line`
    // on stdout in text, or as the failure "orvane-cli COMMAND: line" on stderr when `failure`.
    // Returns the status.
    int End(int status, const char* outcome, const std::string& line, bool failure = false);

private:
    std::string m_command;
    std::string m_deviceId;
    bool m_json;
    CommandEnd* m_quiet;
    std::vector<std::string> m_replies;  // JSON objects
    std::vector<OutputField> m_fields;
    std::optional<bool> m_verified;
    std::optional<std::chrono::steady_clock::time_point> m_sent;
};
