#include "platform/thread_handle.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/crash_log.h"
#include "platform/handover.h"

namespace {

// One lock and one condition for every handle: a waiter sleeps until any thread finishes.
std::mutex g_waitMutex;
std::condition_variable g_threadFinished;
// User-interface threads inside a pumped wait; a finishing thread wakes their event loop. Only
// touched under g_waitMutex, so the application object is alive while a wake is posted.
int g_pumpingWaiters = 0;

struct ThreadState {
    bool signalled = false;  // guarded by g_waitMutex
};

void MarkSignalled(ThreadState& state) {
    std::lock_guard lock(g_waitMutex);
    state.signalled = true;
    g_threadFinished.notify_all();
    if (g_pumpingWaiters > 0) PostToUiThread([] {});  // wakes the pumping wait
}

}  // namespace

class ThreadHandle {
public:
    std::thread thread;
    std::shared_ptr<ThreadState> state = std::make_shared<ThreadState>();
};

ThreadHandle* StartThread(std::function<void()> fn) {
    auto handle = std::make_unique<ThreadHandle>();
    try {
        handle->thread = std::thread([fn = std::move(fn), state = handle->state]() mutable {
            InstallCrashStackForThisThread();  // a stack overflow here is logged too
            {
                // What the function holds is released before the thread counts as finished.
                std::function<void()> work = std::move(fn);
                work();
            }
            MarkSignalled(*state);
        });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return handle.release();
}

bool IsThreadSignalled(const ThreadHandle* handle) {
    std::lock_guard lock(g_waitMutex);
    return handle->state->signalled;
}

void CloseThreadHandle(ThreadHandle* handle) {
    if (handle == nullptr) return;
    // A finished thread is past its function and only leaves, so joining it is immediate.
    if (IsThreadSignalled(handle)) {
        handle->thread.join();
    } else {
        handle->thread.detach();
    }
    delete handle;
}

namespace {

// What FindSignalled gives when a slot was cleared meanwhile: a wait nested in the pump, on
// the same array, closed that handle, so this wait can no longer be made.
constexpr int kSlotCleared = -2;

// Index of a signalled handle among the first `count`, kSlotCleared, or -1. Caller holds
// g_waitMutex.
int FindSignalled(ThreadHandle** handles, int count) {
    for (int i = 0; i < count; ++i) {
        if (handles[i] == nullptr) return kSlotCleared;
        if (handles[i]->state->signalled) return i;
    }
    return -1;
}

enum class WakeReason { Signalled, TimedOut };

WakeReason BlockUntilSignalled(ThreadHandle** handles, int count, int timeoutMs, int& index) {
    std::unique_lock lock(g_waitMutex);
    auto anySignalled = [&] { return (index = FindSignalled(handles, count)) != -1; };
    if (timeoutMs < 0) {
        g_threadFinished.wait(lock, anySignalled);
        return WakeReason::Signalled;
    }
    return g_threadFinished.wait_for(lock, std::chrono::milliseconds(timeoutMs), anySignalled)
               ? WakeReason::Signalled
               : WakeReason::TimedOut;
}

// Processes the user-interface thread's events until a handle is signalled or a full time-out
// passes with no event at all.
WakeReason PumpUntilSignalled(ThreadHandle** handles, int count, int timeoutMs, int& index) {
    {
        std::lock_guard lock(g_waitMutex);
        ++g_pumpingWaiters;
    }
    WakeReason reason = WakeReason::Signalled;
    for (;;) {
        {
            std::lock_guard lock(g_waitMutex);
            index = FindSignalled(handles, count);
        }
        if (index != -1) break;
        bool timedOut = false;
        QTimer timer;
        if (timeoutMs >= 0) {
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, [&timedOut] { timedOut = true; });
            timer.start(timeoutMs);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (timedOut) {
            std::lock_guard lock(g_waitMutex);
            index = FindSignalled(handles, count);
            if (index == -1) reason = WakeReason::TimedOut;
            break;
        }
    }
    std::lock_guard lock(g_waitMutex);
    --g_pumpingWaiters;
    return reason;
}

}  // namespace

int WaitWithMessagePump(ThreadHandle** handles, int count, int timeoutMs) {
    int remaining = count;
    const bool pump = QCoreApplication::instance() != nullptr && IsUiThread();
    while (remaining > 0) {
        for (int i = 0; i < remaining; ++i) {
            if (handles[i] == nullptr) return 0;  // an invalid handle fails the wait
        }
        int index = -1;
        const WakeReason reason = pump ? PumpUntilSignalled(handles, remaining, timeoutMs, index)
                                       : BlockUntilSignalled(handles, remaining, timeoutMs, index);
        if (reason == WakeReason::TimedOut) return -1;
        if (index == kSlotCleared) return 0;  // a failed wait
        CloseThreadHandle(handles[index]);
        handles[index] = handles[remaining - 1];
        handles[remaining - 1] = nullptr;
        --remaining;
    }
    return 0;
}
