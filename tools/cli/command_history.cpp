// orvane-cli history [--json] [--batch BATCH] [ID]: the change log, oldest first: what was sent
// to which camera, from where to where, how it ended and whether a later look at the camera
// confirmed it.

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/change_log.h"
#include "base/text_escape.h"
#include "tools/cli/command_common.h"
#include "tools/cli/commands.h"

namespace {

// name=value pairs of the fields in `settings` that `shown` names, values escaped.
std::string SettingsText(const CameraSettings& settings, const CameraSettings& shown) {
    // Each field goes out as name=value with the value passed through QuoteForLine, and a space is
    // put before every pair but the first.
    std::string text;
    auto add = [&text](const char* name, const std::string& value) {
        text += (text.empty() ? "" : " ") + std::string(name) + "=" + QuoteForLine(value);
    };
    // Each row pairs a field's value in `settings` with the same field in `shown`. A field is
    // printed only when both are set, so `shown` picks the fields and `settings` supplies their
    // values. An empty string in `shown` still counts as set.
    const std::tuple<const char*, const std::optional<std::string>*,
                     const std::optional<std::string>*>
        texts[] = {{"ip", &settings.ip, &shown.ip},
                   {"mask", &settings.mask, &shown.mask},
                   {"gateway", &settings.gateway, &shown.gateway},
                   {"port", &settings.port, &shown.port},
                   {"name", &settings.name, &shown.name}};
    for (const auto& [name, value, wanted] : texts)
        if (*value && *wanted) add(name, **value);
    // dhcp is the one yes/no field, so it is written as on or off rather than quoted.
    if (settings.dhcp && shown.dhcp) add("dhcp", *settings.dhcp ? "on" : "off");
    // "-" keeps a table cell from being blank when no field qualifies.
    return text.empty() ? "-" : text;
}

// Before: where the camera could be reached (address and port) and the old value of every
// field the command asked to change.
CameraSettings BeforeShown(const CameraSettings& requested) {
    // Setting ip and port to empty strings marks them as set. BEFORE then always shows the entry's
    // old address and port next to the old values of the requested fields. Example: a request for
    // name alone shows ip, port and name of entry.before.
    CameraSettings shown = requested;
    shown.ip = shown.port = "";
    return shown;
}

// The commands are joined with "+" and the result is quoted as one value. For example {"a","b"}
// becomes QuoteForLine("a+b"). No commands gives "-".
std::string CommandsText(const std::vector<std::string>& commands) {
    std::string text;
    for (const std::string& command : commands) text += (text.empty() ? "" : "+") + command;
    return text.empty() ? "-" : QuoteForLine(text);
}

// The header row takes part in the width pass, so every column is at least as wide as its title.
void PrintTable(const std::vector<ChangeEntry>& entries) {
    using Row = std::array<std::string, 7>;
    std::vector<Row> rows{{"TIME", "CAMERA", "COMMAND", "OUTCOME", "CONFIRMED", "BEFORE", "SENT"}};
    for (const ChangeEntry& entry : entries) {
        // SENT lists the requested fields and then, only when they are non-empty, taken=, via= and
        // batch=. CONFIRMED is "no" when nothing confirmed the entry, and otherwise shows who
        // confirmed it.
        rows.push_back({QuoteForLine(entry.time), QuoteForLine(entry.cameraId),
                        CommandsText(entry.commands), OutcomeText(entry.outcome),
                        entry.confirmedBy.empty() ? "no" : QuoteForLine(entry.confirmedBy),
                        SettingsText(entry.before, BeforeShown(entry.requested)),
                        SettingsText(entry.requested, entry.requested) +
                            (entry.taken.empty() ? "" : " taken=" + QuoteForLine(entry.taken)) +
                            (entry.source.empty() ? "" : " via=" + QuoteForLine(entry.source)) +
                            (entry.batch.empty() ? "" : " batch=" + QuoteForLine(entry.batch))});
    }
    std::array<std::size_t, 7> widths{};
    for (const Row& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    for (const Row& row : rows) {
        std::string line;
        // Every column but the last is padded to its width plus two spaces, so a 2-character cell
        // in a 5-wide column gets 5 spaces. The last column is printed without trailing padding.
        for (std::size_t i = 0; i + 1 < row.size(); ++i)
            line += row[i] + std::string(widths[i] - row[i].size() + 2, ' ');
        std::printf("%s%s\n", line.c_str(), row.back().c_str());
    }
}

// The entry's line with the confirmation merged in: "confirmed" null or {"time":T,"by":B}.
std::string EntryJson(const ChangeEntry& entry) {
    std::string json = ChangeEntryLine(entry);
    // This drops the line's closing brace so that the confirmed member can be added inside the
    // same object, and the brace is put back at the end.
    json.pop_back();
    json += ",\"confirmed\":";
    json += entry.confirmedBy.empty() ? "null"
                                      : "{\"time\":" + JsonString(entry.confirmedTime) +
                                            ",\"by\":" + JsonString(entry.confirmedBy) + "}";
    return json + "}";
}

}  // namespace

int RunHistory(Arguments& arguments) {
    const std::optional<std::string> batch = arguments.Value("batch");
    const bool json = arguments.Flag("json");
    const std::optional<std::string> cameraId = arguments.OptionalPositional();
    // A rejection here makes Finish fail below, so an empty --batch exits as a usage error.
    if (batch && batch->empty()) arguments.Reject("--batch needs the id an assign pass printed");
    if (!arguments.Finish()) return UsageError("history", arguments);

    const std::string path = ChangeLogPath();
    // The change log has no location without a home folder, so the command fails before it reads
    // anything.
    if (path.empty()) return Failure("history", "no folder for the change log: HOME is not set");
    std::vector<ChangeEntry> entries = ReadChangeLog(path);
    // The two filters combine. With both an ID and --batch, only entries matching both remain.
    if (cameraId) {
        std::erase_if(entries,
                      [&](const ChangeEntry& entry) { return entry.cameraId != *cameraId; });
    }
    if (batch)
        std::erase_if(entries, [&](const ChangeEntry& entry) { return entry.batch != *batch; });
    // JSON mode prints one object per line, oldest first. With no entries it prints nothing at
    // all, and the "no changes recorded" line is not printed either.
    if (json) {
        for (const ChangeEntry& entry : entries) std::printf("%s\n", EntryJson(entry).c_str());
        return kExitOk;
    }
    if (entries.empty()) {
        // The strings behind these c_str() pointers live until the end of the full expression, so
        // they last until printf returns. The message names only the filters that were given.
        std::printf("no changes recorded%s%s in %s\n",
                    cameraId ? (" for " + QuoteForLine(*cameraId)).c_str() : "",
                    batch ? (" in batch " + QuoteForLine(*batch)).c_str() : "",
                    QuoteForLine(path).c_str());
        return kExitOk;
    }
    PrintTable(entries);
    return kExitOk;
}
