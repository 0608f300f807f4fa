/*
 * Posts a private message without a payload, marking it complete before Qt takes ownership and
 * queues it.
 */
#include "platform/messages.h"

void PostPrivateMessage(QObject* target, QEvent::Type type, uintptr_t wParam, intptr_t lParam) {
    if (target == nullptr) return;
    auto* event = new PrivateMessageEvent(type, wParam, lParam);
    event->MarkPosted();
    QCoreApplication::postEvent(target, event);
}
