/*
 * Tests ReplyMatcher, which decides whether a reply counts for the command in flight. Start opens
 * a command for one camera id, End closes it, and Take returns whether a reply was kept. First
 * gives the first reply kept, and Proven a kept reply with code 200; a 401 is kept without being
 * proven. Reply builds each reply from just a code, a record id and a name.
 */
#include "configure/reply_matcher.h"

#include <gtest/gtest.h>

#include "base/text_field.h"

namespace {

// Only the code, id and name are set; the rest of the reply stays as constructed.
CommandReply Reply(const char* id, int code, const char* name) {
    CommandReply reply;
    reply.code = code;
    CopyToField(reply.record.id, id);
    CopyToField(reply.record.name, name);
    return reply;
}

// A pass over many cameras (orvane-cli assign, the wizard's batch page) sends camera after
// camera on the same channels, which keep listening for each command's replies: only the
// command in flight may count them.
TEST(ReplyMatcherTest, OnlyRepliesToTheCommandInFlightCount) {
    // The steps replay in order against a single matcher. kept is what Take must return for a
    // reply step, and what names that step in a failure message.
    enum Action { kStart, kEnd, kReply };
    struct Step {
        Action action;
        const char* id;
        int code = 0;
        const char* name = "";
        bool kept = false;
        const char* what = "";
    };
    // As the table reads, a reply counts only between Start and End, and only for the started id.
    // After a second Start for F1, a reply still named Old is dropped while one named New counts.
    // For F5, a 401 is kept and a later 200 is kept too. Once F6 has started, F5's refusal is
    // dropped, and F6's reply counts on its own id.
    const Step steps[] = {
        {kReply, "F1", 200, "Old", false, "before any command"},
        {kStart, "F1"},  // set-network
        {kReply, "F2", 200, "Old", false, "from another camera"},
        {kReply, "F1", 200, "Old", true, "the answer"},
        {kReply, "F1", 200, "Old", true, "the other channel's copy, in flight"},
        {kEnd, "F1"},
        {kReply, "F1", 200, "Old", false, "after the command ended"},
        {kStart, "F1"},  // set-name to the same camera
        {kReply, "F1", 200, "Old", false, "a late copy of set-network's reply"},
        {kReply, "F1", 200, "New", true, "set-name's own reply"},
        {kStart, "F5"},  // the next camera, with another password
        {kReply, "F1", 200, "New", false, "the camera before, while the next is in flight"},
        {kReply, "F5", 401, "Old", true, "its refusal"},
        {kReply, "F5", 200, "Old", true, "a proven reply after the refusal"},
        {kStart, "F6"},
        {kReply, "F5", 401, "Old", false, "a refusal from the camera before"},
        {kReply, "F6", 200, "Old", true, "the same record as an earlier camera's, its own id"},
    };
    ReplyMatcher matcher;
    for (const Step& step : steps) {
        switch (step.action) {
            case kStart:
                matcher.Start(step.id);
                break;
            case kEnd:
                matcher.End();
                break;
            case kReply:
                // The failure message names the reply and the step's description.
                EXPECT_EQ(matcher.Take(Reply(step.id, step.code, step.name)), step.kept)
                    << step.id << " " << step.code << " " << step.name << ": " << step.what;
                break;
        }
    }
}

// With nothing taken, First is empty. A 401 becomes First but not Proven. Of the 401, 500 and 200
// replies, only the 200 is Proven, while First stays the 401. A new Start leaves the matcher Empty
// with nothing proven.
TEST(ReplyMatcherTest, AProvenReplyWinsOverARefusal) {
    ReplyMatcher matcher;
    EXPECT_FALSE(matcher.First());
    matcher.Start("F1");
    matcher.Take(Reply("F1", 401, "Cam"));
    EXPECT_FALSE(matcher.Proven()) << "a refusal proves nothing";
    ASSERT_TRUE(matcher.First());
    EXPECT_EQ(matcher.First()->code, 401);
    matcher.Take(Reply("F1", 500, "Cam"));
    matcher.Take(Reply("F1", 200, "Cam 1"));
    ASSERT_TRUE(matcher.Proven());
    EXPECT_EQ(matcher.Proven()->code, 200);

    matcher.Start("F2");
    EXPECT_TRUE(matcher.Empty()) << "the replies of the command before still count";
    EXPECT_FALSE(matcher.Proven());
}

}  // namespace
