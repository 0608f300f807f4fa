#include "platform/handover.h"

#include <QCoreApplication>
#include <QThread>

bool IsUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

void SendToUiThread(std::function<void()> fn) {
    if (IsUiThread()) {
        fn();
        return;
    }
    // A blocking queued call to the application object: served by the user-interface
    // thread's event loop, and released unrun if that loop's events are dropped at the end.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn),
                              Qt::BlockingQueuedConnection);
}

void PostToUiThread(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}
