/*
 * Runs one callback on a thread of its own after a delay; m_mutex guards both flags, and Cancel
 * joins that thread, so at most one exists at a time.
 */
#include "net/one_shot_timer.h"

#include "base/crash_log.h"

OneShotTimer::~OneShotTimer() {
    Cancel();
}

void OneShotTimer::Start(std::chrono::milliseconds delay, std::function<void()> callback) {
    // Joins any earlier thread before m_thread is assigned again; assigning to a joinable
    // std::thread would terminate the program.
    Cancel();
    {
        std::lock_guard lock(m_mutex);
        m_bCancelled = false;
        m_bPending = true;
    }
    m_thread = std::thread(&OneShotTimer::Run, this, std::chrono::steady_clock::now() + delay,
                           std::move(callback));
}

void OneShotTimer::Cancel() {
    {
        std::lock_guard lock(m_mutex);
        m_bCancelled = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard lock(m_mutex);
    m_bPending = false;
}

bool OneShotTimer::IsPending() const {
    std::lock_guard lock(m_mutex);
    return m_bPending;
}

void OneShotTimer::Run(std::chrono::steady_clock::time_point due, std::function<void()> callback) {
    InstallCrashStackForThisThread();  // a stack overflow here is logged too
    std::unique_lock lock(m_mutex);
    // True means cancelled, so m_bPending is left for Cancel to clear.
    if (m_wake.wait_until(lock, due, [this] { return m_bCancelled; })) return;
    // The lock is released while the callback runs, so IsPending can be read meanwhile.
    lock.unlock();
    callback();
    lock.lock();
    m_bPending = false;
}
