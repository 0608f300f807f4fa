#include "platform/messages.h"

void PostPrivateMessage(QObject* target, QEvent::Type type, uintptr_t wParam, intptr_t lParam) {
    if (target == nullptr) return;
    QCoreApplication::postEvent(target, new PrivateMessageEvent(type, wParam, lParam));
}
