#pragma once
// The change log: every command that the wizard or orvane-cli sends a camera, with where the
// camera was before and where it was sent, so that a camera that does not answer at its new
// address can still be found. One JSON object a line in changes.jsonl of the user's state
// folder ($XDG_STATE_HOME/orvane, default ~/.local/state/orvane), folder 0700, file 0600.
//
// Lines are only ever appended, each by one write() followed by fsync(): a crash or a full disk
// can tear the last line, never an earlier one, and a torn or garbled line is skipped when the
// log is read. Two kinds of line:
//   an entry:    {"entry":KEY,"time":T,"from":"wizard"|"orvane-cli","commands":[...],
//                 "id":ID,"mac":MAC,"before":{...},"requested":{...},"outcome":O}
//                 with "taken":IP when the camera's address by DHCP was known by then, and
//                 "source":"onvif" when the commands went to an ONVIF device's device service
//                 (entries without it went over our search protocol), and "batch":ID when
//                 the command was one camera's of a pass over many (orvane-cli assign)
//   a follow-up: {"ref":KEY,"time":T,"outcome":O} (the answer that came after the entry was
//                 written), {"ref":KEY,"time":T,"confirmed":BY} (a later look at the camera
//                 showed the requested settings) or {"ref":KEY,"time":T,"taken":IP} (the
//                 address the camera took by DHCP, learnt after the entry was written)
// Settings objects hold "ip", "mask", "gateway", "port", "name" (texts) and "dhcp" (true or
// false), each only where known or requested. No password nor any other secret is written.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a camera reported or what a command asked for; a field left empty is not part of it.
struct CameraSettings {
    std::optional<std::string> ip{}, mask{}, gateway{}, port{}, name{};
    std::optional<bool> dhcp{};

    bool operator==(const CameraSettings&) const = default;
};

enum class ChangeOutcome {
    kDone,      // the camera said 200
    kRefused,   // the camera refused the account (401)
    kRejected,  // the camera could not take the values (400, 500)
    kNoAnswer,  // no such camera, nothing sent, or no reply (yet)
};

// "done", "refused", "rejected", "no answer".
const char* OutcomeText(ChangeOutcome outcome);

struct ChangeEntry {
    std::string key;                    // unique across processes; follow-up lines refer to it
    std::string time;                   // UTC, ISO 8601 ("2026-12-13T08:30:00Z")
    std::string from;                   // "wizard" or "orvane-cli"
    std::vector<std::string> commands;  // "set-network", "set-name", "set-port"
    std::string cameraId;
    std::string mac;
    CameraSettings before;     // from the camera's search record; empty when it was not found
    CameraSettings requested;  // what the commands asked for
    ChangeOutcome outcome = ChangeOutcome::kNoAnswer;
    std::string taken;   // the address the camera took by DHCP; empty while unknown
    std::string source;  // "onvif" for an ONVIF device; empty: our search protocol
    std::string batch;   // the pass over many cameras it belongs to; empty: a command alone
    // Filled when reading: the first confirmation's time and what saw it ("verify": the check
    // of orvane-cli after its command, "completion-page": the wizard's check of the new
    // address, "search": a later search); empty while unconfirmed.
    std::string confirmedTime;
    std::string confirmedBy;
};

// A fresh entry: a new key, the time now, the rest for the caller to fill.
ChangeEntry NewChangeEntry(const std::string& from);

// A fresh id for a pass over many cameras: 8 hex digits, which every entry of the pass carries.
std::string NewBatchId();

// The current time as ISO 8601 in UTC, to the second.
std::string UtcTimeNow();

// $XDG_STATE_HOME/orvane/changes.jsonl (a relative XDG_STATE_HOME is ignored), else
// $HOME/.local/state/orvane/changes.jsonl; empty when neither gives a folder.
std::string ChangeLogPath();

// The line of an entry or of a follow-up, without its line feed.
std::string ChangeEntryLine(const ChangeEntry& entry);
std::string OutcomeLine(const std::string& key, ChangeOutcome outcome);
std::string ConfirmationLine(const std::string& key, const std::string& by);
std::string TakenAddressLine(const std::string& key, const std::string& address);

// Appends one line to the log at `path`, creating the folder (0700) and the file (0600) when
// missing. False, with the reason in `error`, when it could not be written completely.
bool AppendChangeLine(const std::string& path, const std::string& line, std::string& error);

// The entries of the log at `path`, oldest first, with their follow-ups merged in (the latest
// outcome, the first confirmation). Lines that are torn, not JSON, or not of the shapes above
// are skipped, and so are follow-ups whose entry is missing. A missing file gives no entries.
std::vector<ChangeEntry> ReadChangeLog(const std::string& path);
// The same for the log's bytes.
std::vector<ChangeEntry> ParseChangeLog(std::string_view text);

// Whether `seen` (what a search or a connection showed of the camera) shows what `entry`
// requested: every requested field that `seen` knows agrees, and at least one does. With DHCP
// requested the address, mask and gateway are the server's choice and are not compared.
bool ShowsRequested(const ChangeEntry& entry, const CameraSettings& seen);

// The keys of the entries of `cameraId` that are not yet confirmed, whose command was done or
// went unanswered, and whose requested settings `seen` shows.
std::vector<std::string> ConfirmableEntries(const std::vector<ChangeEntry>& entries,
                                            const std::string& cameraId,
                                            const CameraSettings& seen);

// A camera as a search or a connection saw it.
struct SeenCamera {
    std::string id;
    CameraSettings settings;
};

// Appends to the log a confirmation, by `by`, for every entry that one of `seen` confirms
// (ConfirmableEntries). True when there was nothing to confirm or every confirmation was
// written; false with the reason in `error` otherwise.
bool ConfirmSeenCameras(const std::vector<SeenCamera>& seen, const std::string& by,
                        std::string& error);
