/*
 * Keeps an append-only log of camera setting changes, one JSON object per line. A change entry
 * line carries a random key, the time, the commands, the settings before and as requested, and an
 * outcome. Follow-up lines name that key under "ref" and add a new outcome, the address the camera
 * took, or a confirmation. AppendChangeLine writes each line durably, and ParseChangeLog folds the
 * follow-ups into their entries. ConfirmSeenCameras appends confirmations for entries whose
 * requested settings a camera now shows.
 */
#include "base/change_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>

#include "base/text_escape.h"
#include "base/user_dirs.h"

namespace {

using Json = nlohmann::json;

// No line of ours comes near this; a longer one is not ours and is not parsed.
constexpr std::size_t kMaxLineBytes = 64 * 1024;

// Reading and writing both go through this table. An entry line with an unlisted outcome word is
// not read as an entry, and such a word in a follow-up leaves the outcome as it was.
constexpr struct {
    ChangeOutcome outcome;
    const char* text;
} kOutcomes[] = {
    {ChangeOutcome::kDone, "done"},
    {ChangeOutcome::kRefused, "refused"},
    {ChangeOutcome::kRejected, "rejected"},
    {ChangeOutcome::kNoAnswer, "no answer"},
};

std::optional<ChangeOutcome> OutcomeFromText(const std::string& text) {
    for (const auto& known : kOutcomes)
        if (text == known.text) return known.outcome;
    return std::nullopt;
}

// `words` random 32-bit words as hex digits.
std::string RandomHex(int words) {
    // Each word is one std::random_device value printed as eight hex digits. Two words give the
    // 16-digit entry keys and one word gives the 8-digit batch ids.
    std::random_device random;
    std::string text;
    for (int i = 0; i < words; ++i) {
        char word[9];
        std::snprintf(word, sizeof word, "%08x", static_cast<unsigned>(random()));
        text += word;
    }
    return text;
}

// Only members that are set are written, texts as JSON strings and dhcp as a JSON boolean. Nothing
// set gives {}, and port "80" with dhcp false gives {"port":"80","dhcp":false}.
std::string SettingsJson(const CameraSettings& settings) {
    std::string json;
    auto add = [&json](const char* name, const std::string& value) {
        json += (json.empty() ? "" : ",") + JsonString(name) + ":" + value;
    };
    const std::pair<const char*, const std::optional<std::string>*> texts[] = {
        {"ip", &settings.ip},
        {"mask", &settings.mask},
        {"gateway", &settings.gateway},
        {"port", &settings.port},
        {"name", &settings.name}};
    for (const auto& [name, value] : texts)
        if (*value) add(name, JsonString(**value));
    if (settings.dhcp) add("dhcp", *settings.dhcp ? "true" : "false");
    return "{" + json + "}";
}

// The text of member `name`, empty when it is missing or not a text.
std::string TextMember(const Json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A non-object, or members of another type, leave those settings unset instead of failing the
// line.
CameraSettings SettingsFromJson(const Json& object) {
    CameraSettings settings;
    if (!object.is_object()) return settings;
    const std::pair<const char*, std::optional<std::string>*> texts[] = {
        {"ip", &settings.ip},
        {"mask", &settings.mask},
        {"gateway", &settings.gateway},
        {"port", &settings.port},
        {"name", &settings.name}};
    for (const auto& [name, value] : texts) {
        const auto found = object.find(name);
        if (found != object.end() && found->is_string()) *value = found->get<std::string>();
    }
    const auto dhcp = object.find("dhcp");
    if (dhcp != object.end() && dhcp->is_boolean()) settings.dhcp = dhcp->get<bool>();
    return settings;
}

// A line counts as an entry only with a non-empty key and a known outcome word. Every other member
// is optional and defaults to empty.
std::optional<ChangeEntry> EntryFromJson(const Json& object) {
    ChangeEntry entry;
    entry.key = TextMember(object, "entry");
    entry.cameraId = TextMember(object, "id");
    const auto outcome = OutcomeFromText(TextMember(object, "outcome"));
    if (entry.key.empty() || !outcome) return std::nullopt;
    entry.outcome = *outcome;
    entry.time = TextMember(object, "time");
    entry.from = TextMember(object, "from");
    entry.mac = TextMember(object, "mac");
    entry.taken = TextMember(object, "taken");
    entry.source = TextMember(object, "source");
    entry.batch = TextMember(object, "batch");
    const auto commands = object.find("commands");
    if (commands != object.end() && commands->is_array()) {
        for (const Json& command : *commands)
            if (command.is_string()) entry.commands.push_back(command.get<std::string>());
    }
    if (const auto before = object.find("before"); before != object.end())
        entry.before = SettingsFromJson(*before);
    if (const auto requested = object.find("requested"); requested != object.end())
        entry.requested = SettingsFromJson(*requested);
    return entry;
}

// A follow-up whose ref names no entry read so far is ignored, including one that comes before its
// entry. Each later outcome or taken address replaces the earlier one, but only the first
// confirmation is kept, with its time.
void MergeFollowUp(const Json& object, std::vector<ChangeEntry>& entries,
                   const std::map<std::string, std::size_t>& byKey) {
    const auto found = byKey.find(TextMember(object, "ref"));
    if (found == byKey.end()) return;
    ChangeEntry& entry = entries[found->second];
    if (const auto outcome = OutcomeFromText(TextMember(object, "outcome")))
        entry.outcome = *outcome;
    if (std::string taken = TextMember(object, "taken"); !taken.empty())
        entry.taken = std::move(taken);
    const std::string by = TextMember(object, "confirmed");
    if (!by.empty() && entry.confirmedBy.empty()) {
        entry.confirmedBy = by;
        entry.confirmedTime = TextMember(object, "time");
    }
}

std::string SystemError(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

}  // namespace

// A value outside the table is written as "no answer".
const char* OutcomeText(ChangeOutcome outcome) {
    for (const auto& known : kOutcomes)
        if (outcome == known.outcome) return known.text;
    return "no answer";
}

// The result is UTC to the second in the form YYYY-MM-DDTHH:MM:SSZ, 20 characters, well inside the
// buffer.
std::string UtcTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Only the key, time and origin are filled in; every other member keeps its default.
ChangeEntry NewChangeEntry(const std::string& from) {
    ChangeEntry entry;
    entry.key = RandomHex(2);
    entry.time = UtcTimeNow();
    entry.from = from;
    return entry;
}

std::string NewBatchId() {
    return RandomHex(1);
}

// The path is empty when no user state folder is known, and AppendChangeLine refuses an empty path
// with an error.
std::string ChangeLogPath() {
    const std::string folder = UserStateDirectory();
    return folder.empty() ? std::string() : folder + "/changes.jsonl";
}

// Members come in a fixed order with the outcome last. taken, source and batch appear only when
// non-empty, while before and requested are always written, as {} when nothing is set.
std::string ChangeEntryLine(const ChangeEntry& entry) {
    std::string commands;
    for (const std::string& command : entry.commands)
        commands += (commands.empty() ? "" : ",") + JsonString(command);
    return "{\"entry\":" + JsonString(entry.key) + ",\"time\":" + JsonString(entry.time) +
           ",\"from\":" + JsonString(entry.from) + ",\"commands\":[" + commands +
           "],\"id\":" + JsonString(entry.cameraId) + ",\"mac\":" + JsonString(entry.mac) +
           ",\"before\":" + SettingsJson(entry.before) +
           ",\"requested\":" + SettingsJson(entry.requested) +
           (entry.taken.empty() ? "" : ",\"taken\":" + JsonString(entry.taken)) +
           (entry.source.empty() ? "" : ",\"source\":" + JsonString(entry.source)) +
           (entry.batch.empty() ? "" : ",\"batch\":" + JsonString(entry.batch)) +
           ",\"outcome\":" + JsonString(OutcomeText(entry.outcome)) + "}";
}

std::string OutcomeLine(const std::string& key, ChangeOutcome outcome) {
    return "{\"ref\":" + JsonString(key) + ",\"time\":" + JsonString(UtcTimeNow()) +
           ",\"outcome\":" + JsonString(OutcomeText(outcome)) + "}";
}

std::string ConfirmationLine(const std::string& key, const std::string& by) {
    return "{\"ref\":" + JsonString(key) + ",\"time\":" + JsonString(UtcTimeNow()) +
           ",\"confirmed\":" + JsonString(by) + "}";
}

std::string TakenAddressLine(const std::string& key, const std::string& address) {
    return "{\"ref\":" + JsonString(key) + ",\"time\":" + JsonString(UtcTimeNow()) +
           ",\"taken\":" + JsonString(address) + "}";
}

bool AppendChangeLine(const std::string& path, const std::string& line, std::string& error) {
    const std::size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) {
        error = "no folder for it (neither XDG_STATE_HOME nor HOME names one)";
        return false;
    }
    const std::string folder = path.substr(0, slash);
    // errno is cleared so that a MakeUserDirectory failure that sets none is reported as ENOTDIR
    // rather than as an older error.
    errno = 0;
    if (!MakeUserDirectory(folder)) {
        error = SystemError(folder, errno != 0 ? errno : ENOTDIR);
        return false;
    }
    // O_APPEND puts each write at the end of the file, even when other processes append too.
    // O_NOFOLLOW refuses a symbolic link as the file itself, and a new file is readable and
    // writable only by its owner.
    const int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = SystemError(path, errno);
        return false;
    }
    std::string bytes = line + "\n";
    // After a torn last line (a crash or a full disk during a write) this line starts afresh,
    // so that only the torn one is lost.
    struct stat info {};
    char last = '\n';
    if (fstat(fd, &info) == 0 && info.st_size > 0 && pread(fd, &last, 1, info.st_size - 1) == 1 &&
        last != '\n') {
        bytes.insert(0, "\n");
    }
    // Only a write interrupted before any byte is retried. A short write is reported, not
    // continued, and leaves a torn line that the next append and ParseChangeLog step over.
    ssize_t written;
    do {
        written = write(fd, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    const int writeError = errno;
    bool complete = written == static_cast<ssize_t>(bytes.size());
    if (!complete) {
        error = written < 0 ? SystemError(path, writeError)
                            : path + ": written only in part (is the disk full?)";
    } else if (fsync(fd) != 0) {
        error = SystemError(path, errno);
        complete = false;
    }
    close(fd);
    return complete;
}

std::vector<ChangeEntry> ReadChangeLog(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened, a missing one included, reads as no entries.
    if (!file) return {};
    return ParseChangeLog(std::string(std::istreambuf_iterator<char>(file), {}));
}

std::vector<ChangeEntry> ParseChangeLog(std::string_view text) {
    std::vector<ChangeEntry> entries;
    std::map<std::string, std::size_t> byKey;
    // The bytes after the last line feed are a torn line: never read.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string_view::npos;
         start = end + 1) {
        // Empty lines are skipped as well as overlong ones.
        if (end == start || end - start > kMaxLineBytes) continue;
        // Parsing runs without exceptions: a malformed line gives a discarded value, which is not
        // an object and is skipped.
        const Json object = Json::parse(text.substr(start, end - start), nullptr, false);
        if (!object.is_object()) continue;
        if (object.contains("ref")) {
            MergeFollowUp(object, entries, byKey);
        } else if (auto entry = EntryFromJson(object)) {
            // For a repeated key the first entry is kept and the later line is dropped. Follow-ups
            // naming that key go to the first entry.
            if (byKey.emplace(entry->key, entries.size()).second) entries.push_back(*entry);
        }
    }
    return entries;
}

// A setting missing on either side neither agrees nor disagrees, but at least one setting has to
// be compared. When DHCP was requested, ip, mask and gateway are not compared. Example: requested
// port 80 and a name, seen port 80 and no name, gives one comparison and true. Requested DHCP with
// the seen DHCP unknown and no port or name requested compares nothing and gives false.
bool ShowsRequested(const ChangeEntry& entry, const CameraSettings& seen) {
    const CameraSettings& wanted = entry.requested;
    int compared = 0;
    auto agrees = [&compared](const auto& want, const auto& have) {
        if (!want || !have) return true;
        ++compared;
        return *want == *have;
    };
    const bool dhcp = wanted.dhcp.value_or(false);
    const bool agree = agrees(wanted.dhcp, seen.dhcp) && agrees(wanted.port, seen.port) &&
                       agrees(wanted.name, seen.name) &&
                       (dhcp || (agrees(wanted.ip, seen.ip) && agrees(wanted.mask, seen.mask) &&
                                 agrees(wanted.gateway, seen.gateway)));
    return agree && compared > 0;
}

std::vector<std::string> ConfirmableEntries(const std::vector<ChangeEntry>& entries,
                                            const std::string& cameraId,
                                            const CameraSettings& seen) {
    std::vector<std::string> keys;
    for (const ChangeEntry& entry : entries) {
        // Only unconfirmed entries for this camera whose outcome is done or no answer can qualify;
        // refused and rejected entries never do.
        const bool mayHaveChanged =
            entry.outcome == ChangeOutcome::kDone || entry.outcome == ChangeOutcome::kNoAnswer;
        if (entry.cameraId == cameraId && entry.confirmedBy.empty() && mayHaveChanged &&
            ShowsRequested(entry, seen)) {
            keys.push_back(entry.key);
        }
    }
    return keys;
}

// The log is read once, before any append, so confirmations written during this call are not seen
// by it. Each line is attempted even after a failure, because the append comes before `&&
// written`. The result is false if any append failed, and `error` then holds the last failure.
bool ConfirmSeenCameras(const std::vector<SeenCamera>& seen, const std::string& by,
                        std::string& error) {
    if (seen.empty()) return true;
    const std::string path = ChangeLogPath();
    const std::vector<ChangeEntry> entries = ReadChangeLog(path);
    bool written = true;
    for (const SeenCamera& camera : seen) {
        for (const std::string& key : ConfirmableEntries(entries, camera.id, camera.settings))
            written = AppendChangeLine(path, ConfirmationLine(key, by), error) && written;
    }
    return written;
}
