/*
 * Collects what a device command reports and prints it in one of three ways. In text, Reply and
 * Note lines are printed as they arrive. In JSON, they are gathered and written out by End as one
 * object. With a quiet target, nothing is printed and End fills in the CommandEnd. Sent starts the
 * clock behind every "seconds" value. Without a call to Sent, those values are null.
 */
#include "tools/cli/command_report.h"

#include <algorithm>
#include <cstdio>

#include "base/text_escape.h"

CommandReport::CommandReport(const char* command, std::string deviceId, bool json,
                             CommandEnd* quiet)
    : m_command(command), m_deviceId(std::move(deviceId)), m_json(json), m_quiet(quiet) {}

namespace {

// The elapsed time is printed with three decimals, so 0.25 s becomes "0.250".
std::string SecondsSince(std::chrono::steady_clock::time_point start,
                         std::chrono::steady_clock::time_point end) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", std::chrono::duration<double>(end - start).count());
    return text;
}

}  // namespace

// Calling this again restarts the clock for later replies and for End.
void CommandReport::Sent() {
    m_sent = std::chrono::steady_clock::now();
}

// In JSON, the reply is stored as an object with its code, text, proven flag and seconds since
// Sent, to be printed by End.
void CommandReport::Reply(int code, const std::string& text, bool proven,
                          std::chrono::steady_clock::time_point at) {
    if (m_quiet) return;
    if (!m_json) {
        std::printf("%s\n", text.c_str());
        return;
    }
    m_replies.push_back("{\"code\":" + std::to_string(code) + ",\"text\":" + JsonString(text) +
                        ",\"proven\":" + (proven ? "true" : "false") +
                        ",\"seconds\":" + (m_sent ? SecondsSince(*m_sent, at) : "null") + "}");
}

void CommandReport::Note(const std::string& line, const OutputField& field) {
    if (m_quiet) return;
    if (!m_json) {
        std::printf("%s\n", line.c_str());
        return;
    }
    // A field given again replaces the earlier one and moves to the end of the list.
    std::erase_if(m_fields, [&](const OutputField& f) { return f.name == field.name; });
    m_fields.push_back(field);
}

void CommandReport::Verified(bool shown) {
    m_verified = shown;
}

// In quiet mode, End copies status, outcome and line into the CommandEnd and ignores `failure`. In
// JSON, `failure` changes nothing, and the object goes to stdout.
int CommandReport::End(int status, const char* outcome, const std::string& line, bool failure) {
    if (m_quiet) {
        *m_quiet = {status, outcome, line};
        return status;
    }
    if (!m_json) {
        if (failure)
            std::fprintf(stderr, "orvane-cli %s: %s\n", m_command.c_str(), line.c_str());
        else
            std::printf("%s\n", line.c_str());
        return status;
    }
    std::string replies;
    for (const std::string& reply : m_replies) replies += (replies.empty() ? "" : ",") + reply;
    // command and id always come first, followed by the notes in the order they were last given.
    std::vector<OutputField> fields = {{"command", m_command}, {"id", m_deviceId}};
    fields.insert(fields.end(), m_fields.begin(), m_fields.end());
    std::string json = FieldsJson(fields);
    // This drops FieldsJson's closing brace so that the replies, verified, outcome, message,
    // seconds and exit members can be added to the same object.
    json.pop_back();
    json += ",\"replies\":[" + replies +
            "],\"verified\":" + (m_verified ? (*m_verified ? "true" : "false") : "null") +
            ",\"outcome\":" + JsonString(outcome) + ",\"message\":" + JsonString(line) +
            ",\"seconds\":" +
            (m_sent ? SecondsSince(*m_sent, std::chrono::steady_clock::now()) : "null") +
            ",\"exit\":" + std::to_string(status) + "}";
    std::printf("%s\n", json.c_str());
    return status;
}
