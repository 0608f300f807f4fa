#include "platform/handover.h"

#include <QCoreApplication>
#include <QThread>
#include <future>
#include <memory>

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
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}
