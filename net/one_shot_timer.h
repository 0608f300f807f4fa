#pragma once
// A cancellable one-shot timer: the callback runs once on a thread of the timer's own, `delay`
// after Start, unless Cancel or another Start comes first.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class OneShotTimer {
public:
    OneShotTimer() = default;
    ~OneShotTimer();
    OneShotTimer(const OneShotTimer&) = delete;
    OneShotTimer& operator=(const OneShotTimer&) = delete;

    // Cancels a pending timer, then arms a new one. Must not be called from the callback.
    void Start(std::chrono::milliseconds delay, std::function<void()> callback);
    // Drops a pending callback; when the callback is already running, waits until it ends.
    // Must not be called from the callback.
    void Cancel();
    // True from Start until the callback has returned or the timer was cancelled.
    bool IsPending() const;

private:
    void Run(std::chrono::steady_clock::time_point due, std::function<void()> callback);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bCancelled = false;
    bool m_bPending = false;
    std::thread m_thread;
};
