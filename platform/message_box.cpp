/*
 * Routes every message box either to a test handler or to a real QMessageBox shown on the
 * user-interface thread. ShowMessageBox copies the handler under its mutex and calls it outside
 * the lock, on the caller's own thread. MessageBoxRecorder's handler captures a shared block, so a
 * copy of the handler still works after the recorder has been destroyed.
 */
#include "platform/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <mutex>

#include "platform/handover.h"
#include "platform/ui_map.h"

namespace {

std::mutex g_handlerMutex;
MessageBoxHandler g_handler;

MessageBoxHandler CurrentHandler() {
    std::lock_guard lock(g_handlerMutex);
    return g_handler;
}

// The window a box stands centred over: its owner's, else the program's window that is open
// (the wizard runs modally), so that no box hangs at the screen's edge away from the wizard.
QWidget* WindowUnder(QWidget* owner) {
    if (owner) return owner->window();
    // With no owner, an open modal window comes before the active window.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

int ShowRealBox(QWidget* owner, const QString& text, const QString& caption,
                MessageBoxButtons buttons) {
    QMessageBox box(WindowUnder(owner));
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);  // texts may quote what a camera sent: never markup
    box.setText(text);
    box.setWindowTitle(caption);
    if (buttons == MessageBoxButtons::OkCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    box.setDefaultButton(QMessageBox::Ok);
    UiMapWatchBox(&box);
    // exec returns the pressed standard button, and Escape or closing the window yields the escape
    // button. So anything but Ok counts as Cancel.
    return box.exec() == QMessageBox::Ok ? kMessageBoxOk : kMessageBoxCancel;
}

}  // namespace

int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                   MessageBoxButtons buttons) {
    if (MessageBoxHandler handler = CurrentHandler()) {
        return handler(MessageBoxRequest{owner, text, caption, buttons});
    }
    // This default stands when SendToUiThread returns without running the call because the
    // application ended: Cancel for an OK and Cancel box, OK for an OK-only box.
    int answer = buttons == MessageBoxButtons::Ok ? kMessageBoxOk : kMessageBoxCancel;
    SendToUiThread([&] {
        answer = ShowRealBox(owner, QString::fromStdString(text), QString::fromStdString(caption),
                             buttons);
    });
    return answer;
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard lock(g_handlerMutex);
    g_handler = std::move(handler);
}

// Held by both the recorder and its handler, so the answer and the records outlive whichever of
// the two ends first.
struct MessageBoxRecorder::Shared {
    mutable std::mutex mutex;
    int answer;
    std::vector<MessageBoxRequest> boxes;
};

MessageBoxRecorder::MessageBoxRecorder(int answer) : m_shared(std::make_shared<Shared>()) {
    m_shared->answer = answer;
    SetMessageBoxHandler([shared = m_shared](const MessageBoxRequest& request) {
        std::lock_guard lock(shared->mutex);
        shared->boxes.push_back(request);
        return shared->answer;
    });
}

MessageBoxRecorder::~MessageBoxRecorder() {
    // Clears whatever handler is installed at this moment, not only this recorder's.
    SetMessageBoxHandler({});
}

void MessageBoxRecorder::SetAnswer(int answer) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->answer = answer;
}

std::vector<MessageBoxRequest> MessageBoxRecorder::Boxes() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->boxes;
}
