#pragma once

// Worker threads as handles: a handle becomes signalled once the thread's function has
// returned, and a thread that waits for workers keeps the user interface alive while it waits.

#include <functional>
#include <memory>

class ThreadHandle;

// Time-out value of WaitWithMessagePump that never expires (any negative value does).
inline constexpr int kWaitInfinite = -1;

// Starts `fn` on a new thread; nullptr when no thread can be started.
ThreadHandle* StartThread(std::function<void()> fn);

// True once the thread's function has returned.
bool IsThreadSignalled(const ThreadHandle* handle);

// Releases the handle. A thread that still runs goes on running to its end on its own.
void CloseThreadHandle(ThreadHandle* handle);

// Waits until every one of the first `count` handles is signalled. Each handle that becomes
// signalled is closed at once, the last handle still waited for moves into its slot, and that
// last slot is set to nullptr; so when every handle has finished, the first `count` slots are
// all nullptr. Returns 0 when all have finished, and also when the wait cannot be made (no
// handles, or a nullptr among those still waited for, also one that a wait nested in this one's
// event processing left there); -1 when `timeoutMs` passes without a
// handle finishing, leaving the rest open in their slots. Every wake starts the time-out anew.
//
// On the user-interface thread the wait processes that thread's Qt events, hand-overs from
// workers (platform/handover.h) included, so handlers may run re-entrantly during it. On any
// other thread it simply blocks.
int WaitWithMessagePump(ThreadHandle** handles, int count, int timeoutMs);
