/*
 * Checks that OneShotTimer runs a callback once, after a delay, on a thread of its own. A new
 * Start or a Cancel drops the pending call, and Cancel returns only after a running callback has
 * finished.
 */
#include "net/one_shot_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using std::chrono::milliseconds;

// Polls each millisecond; the checks after it rely on IsPending staying true until the callback
// has returned.
void WaitUntilIdle(const OneShotTimer& timer) {
    while (timer.IsPending()) std::this_thread::sleep_for(milliseconds(1));
}

TEST(OneShotTimer, RunsOnceOnItsOwnThread) {
    OneShotTimer timer;
    std::atomic<int> calls{0};
    std::thread::id callbackThread;
    timer.Start(milliseconds(10), [&] {
        callbackThread = std::this_thread::get_id();
        ++calls;
    });
    WaitUntilIdle(timer);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_NE(callbackThread, std::this_thread::get_id());
}

TEST(OneShotTimer, CancelAndRestartDropThePendingCall) {
    OneShotTimer timer;
    std::atomic<int> first{0}, second{0};
    timer.Start(milliseconds(10000), [&] { ++first; });
    timer.Cancel();
    EXPECT_FALSE(timer.IsPending());
    timer.Start(milliseconds(10000), [&] { ++first; });
    // Starting again replaces the ten-second call, so only the second callback ever runs.
    timer.Start(milliseconds(1), [&] { ++second; });
    WaitUntilIdle(timer);
    EXPECT_EQ(first.load(), 0);
    EXPECT_EQ(second.load(), 1);
}

TEST(OneShotTimer, CancelWaitsForARunningCallback) {
    OneShotTimer timer;
    std::atomic<bool> started{false}, finished{false};
    timer.Start(milliseconds(0), [&] {
        started = true;
        std::this_thread::sleep_for(milliseconds(50));
        finished = true;
    });
    while (!started) std::this_thread::yield();
    timer.Cancel();
    EXPECT_TRUE(finished.load());
}

}  // namespace
