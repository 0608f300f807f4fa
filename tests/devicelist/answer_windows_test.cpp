#include "discovery/answer_windows.h"

#include <gtest/gtest.h>

namespace {

using Clock = AnswerWindows::Clock;
using std::chrono::milliseconds;

TEST(AnswerWindows, TheEndIsTheLastProbePlusTheWindowPlusTheRoundTrip) {
    const Clock::time_point t0{};
    struct Case {
        const char* name;
        std::vector<int> probes;   // ms after t0
        std::vector<int> answers;  // ms after t0
        int end;                   // ms after t0, -1: none
    };
    const Case cases[] = {
        {"no probe yet", {}, {}, -1},
        {"nothing answered: the least round trip", {0, 200, 1000}, {}, 1000 + 500 + 100},
        {"a fast answer: still the least round trip", {0, 1000}, {30}, 1000 + 500 + 100},
        {"the first answer shows a slow link", {0, 1000}, {700, 40}, 1000 + 500 + 700},
        {"no link is assumed slower than 2 s", {0, 1000}, {5000}, 1000 + 500 + 2000},
        // An answer before our first probe answers another PC's search.
        {"an answer before the first probe", {100, 300}, {50}, 300 + 500 + 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerWindows windows(milliseconds(500));
        for (int at : c.answers)
            if (c.probes.empty() || at < c.probes.front())
                windows.AnswerHeard(t0 + milliseconds(at), "cam");
        for (int at : c.probes) windows.ProbeSent(t0 + milliseconds(at), milliseconds(500));
        for (int at : c.answers)
            if (!c.probes.empty() && at >= c.probes.front())
                windows.AnswerHeard(t0 + milliseconds(at), "cam");
        const auto end = windows.End();
        if (c.end < 0) {
            EXPECT_FALSE(end);
            continue;
        }
        ASSERT_TRUE(end);
        EXPECT_EQ(*end, t0 + milliseconds(c.end));
    }
}

TEST(AnswerWindows, ProbesAskForAnswersAtOnceUntilOneBroughtManyOfThem) {
    const Clock::time_point t0{};
    AnswerWindows windows(milliseconds(500));
    const auto answers = [&](int count, int at) {
        for (int i = 0; i < count; ++i) windows.AnswerHeard(t0 + milliseconds(at), "cam");
    };
    EXPECT_EQ(windows.NextWindow(), milliseconds(0));
    windows.ProbeSent(t0, milliseconds(0));
    answers(AnswerWindows::kSpreadFrom - 1, 10);
    windows.ProbeSent(t0 + milliseconds(200), milliseconds(0));
    answers(AnswerWindows::kSpreadFrom - 1, 210);  // counted for each probe alone
    EXPECT_EQ(windows.NextWindow(), milliseconds(0));
    EXPECT_EQ(windows.Tail(), AnswerWindows::kMinRoundTrip);
    answers(1, 220);
    EXPECT_EQ(windows.NextWindow(), milliseconds(500));
    EXPECT_EQ(windows.Tail(), milliseconds(500) + AnswerWindows::kMinRoundTrip);
    // A big site's devices spread their answers to a plain probe too.
    windows.ProbeSent(t0 + milliseconds(400), milliseconds(500));
    windows.ProbeSent(t0 + milliseconds(600), milliseconds(0));
    EXPECT_EQ(*windows.End(), t0 + milliseconds(1100) + AnswerWindows::kMinRoundTrip);
    EXPECT_EQ(windows.NextWindow(), milliseconds(500));  // a spread search stays spread
    windows.Reset();
    EXPECT_EQ(windows.NextWindow(), milliseconds(0));
}

// Until something answers, a slow link's round trip is unknown: silence is waited for as long
// as a spread probe asks, also after probes that asked for answers at once.
TEST(AnswerWindows, SilenceWaitsTheSpreadWindow) {
    const Clock::time_point t0{};
    AnswerWindows windows(milliseconds(500));
    windows.ProbeSent(t0, milliseconds(0));
    windows.ProbeSent(t0 + milliseconds(200), milliseconds(0));
    EXPECT_EQ(*windows.End(), t0 + milliseconds(200 + 500) + AnswerWindows::kMinRoundTrip);
    EXPECT_EQ(windows.Tail(), milliseconds(500) + AnswerWindows::kMinRoundTrip);
    windows.AnswerHeard(t0 + milliseconds(700), "cam");  // a slow link
    EXPECT_EQ(*windows.End(), t0 + milliseconds(200 + 700));
    EXPECT_EQ(windows.Tail(), milliseconds(700));
}

// A device first heard after the last probe lost its earlier answers (or came up late): the
// search adds a round. Devices heard again, or first heard before that probe, add none.
TEST(AnswerWindows, ADeviceFirstHeardAfterTheLastProbeAsksForAnotherRound) {
    const Clock::time_point t0{};
    AnswerWindows windows(milliseconds(500));
    EXPECT_FALSE(windows.NewDeviceSinceLastProbe());
    windows.ProbeSent(t0, milliseconds(0));
    windows.AnswerHeard(t0 + milliseconds(10), "a");
    EXPECT_TRUE(windows.NewDeviceSinceLastProbe());
    windows.ProbeSent(t0 + milliseconds(200), milliseconds(500));
    EXPECT_FALSE(windows.NewDeviceSinceLastProbe());
    windows.AnswerHeard(t0 + milliseconds(400), "a");
    EXPECT_FALSE(windows.NewDeviceSinceLastProbe());
    windows.AnswerHeard(t0 + milliseconds(500), "b");
    EXPECT_TRUE(windows.NewDeviceSinceLastProbe());
    windows.ProbeSent(t0 + milliseconds(900), milliseconds(500));
    EXPECT_FALSE(windows.NewDeviceSinceLastProbe());
    windows.Reset();
    windows.ProbeSent(t0 + milliseconds(2000), milliseconds(0));
    windows.AnswerHeard(t0 + milliseconds(2010), "a");  // a new search hears it anew
    EXPECT_TRUE(windows.NewDeviceSinceLastProbe());
}

TEST(AnswerWindows, ResetForgetsTheEarlierSearch) {
    const Clock::time_point t0{};
    AnswerWindows windows(milliseconds(500));
    windows.ProbeSent(t0, milliseconds(500));
    windows.AnswerHeard(t0 + milliseconds(900), "cam");
    windows.Reset();
    EXPECT_FALSE(windows.End());
    windows.ProbeSent(t0 + milliseconds(2000), milliseconds(500));
    EXPECT_EQ(*windows.End(), t0 + milliseconds(2000 + 500 + 100));
}

}  // namespace
