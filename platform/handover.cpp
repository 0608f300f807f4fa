#include "platform/handover.h"

#include <QCoreApplication>
#include <QThread>
#include <future>
#include <memory>
#include <mutex>

namespace {

// Taken by the poster around the posting and by the user-interface thread before it touches a
// posted call: so everything the worker wrote before posting is seen as written before the
// call runs, also by the thread sanitizer, which cannot see inside the toolkit's queue.
std::mutex g_handOverMutex;

}  // namespace

bool IsUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

void SendToUiThread(std::function<void()> fn) {
    if (IsUiThread()) {
        fn();
        return;
    }
    // The promise travels with the call: the worker wakes when the call has run, and also when
    // the call is dropped unrun because the application ends first. Waiting on a standard
    // future, not inside Qt, also lets the thread sanitizer see the hand-over.
    auto served = std::make_shared<std::promise<void>>();
    std::future<void> done = served->get_future();
    PostToUiThread([fn = std::move(fn), served = std::move(served)] {
        fn();
        served->set_value();
    });
    done.wait();
}

void PostToUiThread(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    std::lock_guard lock(g_handOverMutex);
    QMetaObject::invokeMethod(
        app,
        [fn = std::move(fn)] {
            { std::lock_guard served(g_handOverMutex); }
            fn();
        },
        Qt::QueuedConnection);
}
