/*
 * Checks that a text is an http or https address with a host, then hands it to the test handler or
 * the desktop. The handler is shared state behind one mutex: OpenUrl copies it under the lock and
 * calls it only after the lock is released.
 */
#include "platform/desktop.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <mutex>

#include "platform/handover.h"

namespace {

std::mutex g_handlerMutex;
OpenUrlHandler g_openUrlHandler;

bool IsWebAddress(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

}  // namespace

bool OpenUrl(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!IsWebAddress(parsed)) return false;
    OpenUrlHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        handler = g_openUrlHandler;
    }
    if (handler) return handler(url);
    return QDesktopServices::openUrl(parsed);
}

void SetOpenUrlHandler(OpenUrlHandler handler) {
    std::lock_guard lock(g_handlerMutex);
    g_openUrlHandler = std::move(handler);
}

bool SetClipboardText(const std::string& text) {
    // Without a QGuiApplication there is no clipboard, so a plain QCoreApplication, or no
    // application at all, gets false.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
    // The clipboard belongs to the user-interface thread.
    SendToUiThread(
        [&text] { QGuiApplication::clipboard()->setText(QString::fromStdString(text)); });
    return true;
}
