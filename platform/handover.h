#pragma once

// Hand-over of work to the user-interface thread, the only thread that may touch widgets.
//
// A worker that changes a control hands the change over with SendToUiThread and waits for it;
// results that need no answer go with PostToUiThread. The user-interface thread serves both
// whenever it runs its event loop, also while it waits in WaitWithMessagePump or in a modal
// dialog, so a worker never blocks against a waiting user-interface thread.

#include <functional>

// Runs `fn` on the user-interface thread and returns when it has run. Runs it at once when
// called on that thread. If the application object ends before the call is served, returns
// without running it.
void SendToUiThread(std::function<void()> fn);

// Queues `fn` to run on the user-interface thread and returns at once.
void PostToUiThread(std::function<void()> fn);

// True on the thread that runs the application object's event loop, and everywhere while no
// application object exists (there is then no other thread to hand work to).
bool IsUiThread();
