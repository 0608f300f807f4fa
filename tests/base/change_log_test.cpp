// The change log: entries and their follow-ups read back as written, torn and hostile lines
// skipped without losing what comes after, the folder after the XDG rules, a log that cannot
// be written reported, and which entries a later look at the camera confirms.

#include "base/change_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "tests/base/temp_dir.h"

namespace {

// Sets an environment variable for one test, and puts back what was there.
class ScopedVariable {
public:
    // The old value is copied into a string before any change, because `setenv` or `unsetenv` may
    // invalidate the pointer `getenv` returned; a null `value` means the variable is unset for the
    // scope.
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        if (const char* old = getenv(name)) m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Nested scopes are undone in reverse order, so each destructor puts back exactly what its
    // constructor found, unsetting the variable when there was none.
    ~ScopedVariable() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* m_name;
    std::optional<std::string> m_old;
};

// Fills both the settings before and the ones requested, so a round trip covers nested members;
// the default id "CAM-1" is the camera `ConfirmableEntries` is asked about further down.
ChangeEntry Entry(ChangeOutcome outcome, const std::string& id = "CAM-1") {
    ChangeEntry entry = NewChangeEntry("orvane-cli");
    entry.commands = {"set-network", "set-port"};
    entry.cameraId = id;
    entry.mac = "00:11:22:33:44:55";
    // The name holds a double quote, a line feed and non-ASCII text; for the entry to read back
    // equal, the writer has to escape all three and keep the entry on one line of the file.
    entry.before = {.ip = "192.168.1.100",
                    .mask = "255.255.255.0",
                    .gateway = "192.168.1.1",
                    .port = "80",
                    .name = "Hall \"east\"\n摄像机",
                    .dhcp = true};
    // Gateway and name are left empty, so requested settings with gaps round-trip too.
    entry.requested = {.ip = "10.0.0.5", .mask = "255.0.0.0", .port = "8080", .dhcp = false};
    entry.outcome = outcome;
    return entry;
}

// Compares every field a writer sets, but not `confirmedBy`, `confirmedTime` or `taken`, which
// follow-up lines change; tests check those on their own.
void ExpectSameEntry(const ChangeEntry& read, const ChangeEntry& written) {
    EXPECT_EQ(read.key, written.key);
    EXPECT_EQ(read.time, written.time);
    EXPECT_EQ(read.from, written.from);
    EXPECT_EQ(read.commands, written.commands);
    EXPECT_EQ(read.cameraId, written.cameraId);
    EXPECT_EQ(read.mac, written.mac);
    EXPECT_EQ(read.before, written.before);
    EXPECT_EQ(read.requested, written.requested);
    EXPECT_EQ(read.outcome, written.outcome);
    EXPECT_EQ(read.source, written.source);
    EXPECT_EQ(read.batch, written.batch);
}

// The log sits two folders deep below a fresh temporary folder, so the first append has to create
// `state/orvane` itself.
class ChangeLogTest : public ::testing::Test {
protected:
    void Append(const std::string& line) {
        std::string error;
        // A failed append stops only this helper, with the writer's error text in the message.
        ASSERT_TRUE(AppendChangeLine(m_path, line, error)) << error;
    }
    // Writes raw bytes with no line feed added and no checks, so tests can plant malformed or
    // unfinished lines that `AppendChangeLine` would not produce.
    void AppendBytes(const std::string& bytes) {
        std::ofstream(m_path, std::ios::binary | std::ios::app) << bytes;
    }

    TempDir m_dir;
    // Members are initialised in declaration order, so `m_dir` exists before its path is read
    // here.
    const std::string m_path = m_dir.Path() + "/state/orvane/changes.jsonl";
};

TEST_F(ChangeLogTest, EveryOutcomeReadsBackAsWritten) {
    const ChangeOutcome outcomes[] = {ChangeOutcome::kDone, ChangeOutcome::kRefused,
                                      ChangeOutcome::kRejected, ChangeOutcome::kNoAnswer};
    std::vector<ChangeEntry> written;
    for (ChangeOutcome outcome : outcomes) {
        written.push_back(Entry(outcome));
        Append(ChangeEntryLine(written.back()));
    }
    // An unknown camera: nothing before.
    ChangeEntry unknown = NewChangeEntry("wizard");
    unknown.cameraId = "NOBODY";
    unknown.requested.name = "x";
    written.push_back(unknown);
    Append(ChangeEntryLine(unknown));
    // An ONVIF device's entry says so; entries without "source" (all older ones) stay ours.
    ChangeEntry onvif = Entry(ChangeOutcome::kDone);
    onvif.source = "onvif";
    written.push_back(onvif);
    Append(ChangeEntryLine(onvif));
    // An entry whose `source` is empty writes no "source" member at all, so its line has the same
    // shape as an older one.
    EXPECT_EQ(ChangeEntryLine(written[0]).find("source"), std::string::npos);
    // One camera's entry of a pass over many carries the pass's id; entries without it (all
    // older ones, single commands) belong to none.
    ChangeEntry batched = Entry(ChangeOutcome::kRefused, "CAM-2");
    batched.batch = NewBatchId();
    written.push_back(batched);
    Append(ChangeEntryLine(batched));
    EXPECT_EQ(ChangeEntryLine(written[0]).find("batch"), std::string::npos);
    // A batch id is 8 characters long and two calls give different ids.
    EXPECT_EQ(batched.batch.size(), 8u);
    EXPECT_NE(batched.batch, NewBatchId());

    // Entries come back in the order they were appended, which is what the index-by-index
    // comparison relies on.
    const std::vector<ChangeEntry> read = ReadChangeLog(m_path);
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        ExpectSameEntry(read[i], written[i]);
        // No confirmation line was written, so none is confirmed.
        EXPECT_TRUE(read[i].confirmedBy.empty());
    }
    EXPECT_NE(read[0].key, read[1].key);
    // The time is UTC to the second: same length as the sample, and ending in 'Z'.
    EXPECT_EQ(read[0].time.size(), std::string("2026-12-13T08:30:00Z").size());
    EXPECT_EQ(read[0].time.back(), 'Z');
}

TEST_F(ChangeLogTest, FolderAndFileAreTheUsersOnly) {
    Append(ChangeEntryLine(Entry(ChangeOutcome::kDone)));
    struct stat info {};
    ASSERT_EQ(stat((m_dir.Path() + "/state/orvane").c_str(), &info), 0);
    // The log's folder is created readable only by the user (0700) and the file itself (0600)
    // below.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(m_path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Follow-up lines refer to an entry by its key and are merged in on reading: the outcome is
// replaced, a later taken address replaces an earlier one, only the first confirmation counts, and
// a key matching no entry is dropped.
TEST_F(ChangeLogTest, FollowUpsMergeIntoTheirEntries) {
    const ChangeEntry first = Entry(ChangeOutcome::kNoAnswer);
    ChangeEntry second = Entry(ChangeOutcome::kDone);
    second.taken = "10.0.0.7";  // a DHCP address known when the entry was written
    Append(ChangeEntryLine(first));
    Append(ChangeEntryLine(second));
    Append(OutcomeLine(first.key, ChangeOutcome::kDone));
    Append(TakenAddressLine(first.key, "10.0.0.9"));  // learnt afterwards
    Append(ConfirmationLine(first.key, "search"));
    Append(ConfirmationLine(first.key, "completion-page"));  // the first confirmation holds
    Append(ConfirmationLine("0000000000000000", "search"));  // no such entry

    const std::vector<ChangeEntry> read = ReadChangeLog(m_path);
    // Seven lines were appended but only two were entries; follow-ups never add entries.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].outcome, ChangeOutcome::kDone);
    EXPECT_EQ(read[0].confirmedBy, "search");
    EXPECT_FALSE(read[0].confirmedTime.empty());
    EXPECT_EQ(read[0].taken, "10.0.0.9");
    EXPECT_TRUE(read[1].confirmedBy.empty());
    // The second entry keeps the address written with it, since no follow-up names its key.
    EXPECT_EQ(read[1].taken, "10.0.0.7");
}

TEST_F(ChangeLogTest, TornAndHostileLinesAreSkippedAndLaterAppendsStillRead) {
    const ChangeEntry before = Entry(ChangeOutcome::kDone, "BEFORE");
    Append(ChangeEntryLine(before));
    // A zero byte sits inside the key; the string is built with an explicit length (`sizeof` minus
    // the terminator) so the bytes after the zero are kept.
    static constexpr char kZeroInside[] = "{\"entry\":\"k4\0\",\"id\":\"X\",\"outcome\":\"done\"}";
    const std::string hostile[] = {
        "garbage",
        "{\"entry\":\"k1\",\"id\":\"X\",\"outcome\":\"exploded\"}",  // unknown outcome
        "{\"entry\":7,\"id\":\"X\",\"outcome\":\"done\"}",           // key not a text
        "{\"entry\":\"k2\",\"id\":\"X\",\"outcome\":\"done\",\"before\":[1],\"requested\":"
        "{\"ip\":5,\"dhcp\":\"yes\"},\"commands\":{}}",  // odd members: entry kept, they not
        "[\"entry\"]",
        "{\"entry\":\"k3\",\"id\":\"\xff\xfe\",\"outcome\":\"done\"}",  // not UTF-8
        std::string(100000, '['),
        "{\"ref\":{\"entry\":\"x\"},\"confirmed\":\"search\"}",
        std::string(kZeroInside, sizeof kZeroInside - 1),
    };
    // Each hostile line gets its own line feed, so only the torn write below is left unfinished.
    for (const std::string& line : hostile) AppendBytes(line + "\n");
    // A write cut short by a crash or a full disk: no line feed at its end.
    AppendBytes(ChangeEntryLine(Entry(ChangeOutcome::kDone, "TORN")).substr(0, 60));
    // Of all these lines only BEFORE and k2 survive; k2 is kept because its key, id and outcome
    // are sound.
    EXPECT_EQ(ReadChangeLog(m_path).size(), 2u);  // BEFORE and k2

    const ChangeEntry after = Entry(ChangeOutcome::kRefused, "AFTER");
    Append(ChangeEntryLine(after));
    // A confirmation written after the damage still finds an entry from before it.
    Append(ConfirmationLine(before.key, "search"));
    const std::vector<ChangeEntry> read = ReadChangeLog(m_path);
    ASSERT_EQ(read.size(), 3u);
    ExpectSameEntry(read[0], before);
    EXPECT_EQ(read[0].confirmedBy, "search");
    EXPECT_EQ(read[1].key, "k2");
    // Members of the wrong type are read as empty defaults instead of dropping the whole entry.
    EXPECT_EQ(read[1].before, CameraSettings{});
    EXPECT_EQ(read[1].requested, CameraSettings{});
    EXPECT_TRUE(read[1].commands.empty());
    ExpectSameEntry(read[2], after);
}

// A log that was never written reads as no entries, not as an error.
TEST_F(ChangeLogTest, MissingLogHasNoEntries) {
    EXPECT_TRUE(ReadChangeLog(m_path).empty());
}

TEST(ChangeLogPathTest, FollowsXdgStateHome) {
    // HOME stays set for the whole test; each inner block sets XDG_STATE_HOME and puts it back on
    // leaving.
    ScopedVariable home("HOME", "/home/tester");
    {
        ScopedVariable state("XDG_STATE_HOME", nullptr);
        EXPECT_EQ(ChangeLogPath(), "/home/tester/.local/state/orvane/changes.jsonl");
    }
    {
        ScopedVariable state("XDG_STATE_HOME", "/var/tmp/state");
        EXPECT_EQ(ChangeLogPath(), "/var/tmp/state/orvane/changes.jsonl");
    }
    {
        // Only an absolute XDG_STATE_HOME is used; a relative one falls back to HOME like an unset
        // one.
        ScopedVariable state("XDG_STATE_HOME", "relative/state");  // ignored, as XDG asks
        EXPECT_EQ(ChangeLogPath(), "/home/tester/.local/state/orvane/changes.jsonl");
    }
    {
        ScopedVariable state("XDG_STATE_HOME", nullptr);
        // Destroyed before `state`, so HOME comes back to "/home/tester" before XDG_STATE_HOME is
        // put back.
        ScopedVariable noHome("HOME", nullptr);
        EXPECT_EQ(ChangeLogPath(), "");
        std::string error;
        // With neither variable there is no path, and appending to the empty path fails with a
        // message instead of writing somewhere.
        EXPECT_FALSE(AppendChangeLine(ChangeLogPath(), "{}", error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(ChangeLogWriteTest, UnwritablePlaceIsReportedNotFatal) {
    TempDir dir;
    const std::string file = dir.Write("not-a-folder", "x");
    std::string error;
    // A regular file stands where a folder is needed; the error names that file and carries the
    // system's reason text.
    EXPECT_FALSE(AppendChangeLine(file + "/orvane/changes.jsonl", "{}", error));
    EXPECT_NE(error.find("not-a-folder"), std::string::npos) << error;
    EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;

    // A link where the log should be is not followed.
    ASSERT_EQ(symlink(dir.File("elsewhere").c_str(), dir.File("changes.jsonl").c_str()), 0);
    error.clear();
    EXPECT_FALSE(AppendChangeLine(dir.File("changes.jsonl"), "{}", error));
    EXPECT_FALSE(error.empty());
    struct stat info {};
    EXPECT_NE(stat(dir.File("elsewhere").c_str(), &info), 0);
}

TEST(ChangeConfirmationTest, WhatASearchOrAConnectionConfirms) {
    ChangeEntry network = Entry(ChangeOutcome::kDone);  // 10.0.0.5/255.0.0.0, port 8080
    ChangeEntry dhcp = Entry(ChangeOutcome::kNoAnswer);
    dhcp.requested = {.ip = "192.168.1.100", .dhcp = true};
    ChangeEntry name = Entry(ChangeOutcome::kDone);
    name.requested = {.name = "yard"};
    const CameraSettings atNew = {.ip = "10.0.0.5",
                                  .mask = "255.0.0.0",
                                  .gateway = "",
                                  .port = "8080",
                                  .name = "cam",
                                  .dhcp = false};
    struct Case {
        const char* what;
        const ChangeEntry& entry;
        CameraSettings seen;
        bool shows;
    };
    const Case cases[] = {
        {"search at the new settings", network, atNew, true},
        {"search still at the old address",
         network,
         {.ip = "192.168.1.100", .mask = "255.0.0.0", .port = "8080", .dhcp = false},
         false},
        {"new address, old port", network, {.ip = "10.0.0.5", .port = "80"}, false},
        {"connection at the new address and port",
         network,
         {.ip = "10.0.0.5", .port = "8080"},
         true},
        {"nothing in common", network, {.name = "cam"}, false},
        {"DHCP on, any address", dhcp, {.ip = "10.9.9.9", .dhcp = true}, true},
        {"DHCP still off", dhcp, {.ip = "192.168.1.100", .dhcp = false}, false},
        {"DHCP asked, only an address seen", dhcp, {.ip = "192.168.1.100"}, false},
        {"the new name", name, {.name = "yard"}, true},
    };
    // `c.what` names the failing case in the message.
    for (const Case& c : cases) EXPECT_EQ(ShowsRequested(c.entry, c.seen), c.shows) << c.what;

    // Only entries of that camera that are unconfirmed and may have changed it.
    ChangeEntry refused = Entry(ChangeOutcome::kRefused);
    ChangeEntry confirmed = Entry(ChangeOutcome::kDone);
    confirmed.confirmedBy = "search";
    const ChangeEntry other = Entry(ChangeOutcome::kDone, "CAM-2");
    const ChangeEntry unanswered = Entry(ChangeOutcome::kNoAnswer);
    // Kept: CAM-1 entries that are unconfirmed, not refused, and shown by `atNew`; `name` drops
    // out because it asks for "yard" while the camera is seen as "cam", `other` because it is
    // another camera; keys come back in input order.
    EXPECT_EQ(
        ConfirmableEntries({network, refused, confirmed, other, unanswered, name}, "CAM-1", atNew),
        (std::vector<std::string>{network.key, unanswered.key}));
}

}  // namespace
