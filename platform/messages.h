#pragma once

// The program's private messages as Qt events. Each keeps its message number as its event
// type; wParam and lParam travel as they did, and a message may carry one heap object whose
// ownership passes with it (a found DeviceRecord, say). An event that is never delivered,
// because its receiver was deleted first or ignored it, frees its object.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>
#include <typeinfo>

inline constexpr QEvent::Type WM_FOUND_BY_BROADCAST = static_cast<QEvent::Type>(0x07EA);
inline constexpr QEvent::Type WM_FOUND_BY_MULTICAST = static_cast<QEvent::Type>(0x07EB);
inline constexpr QEvent::Type WM_APPLY_RESULT = static_cast<QEvent::Type>(0x04C8);
inline constexpr QEvent::Type WM_WIFI_CHECK_DONE = static_cast<QEvent::Type>(0x0BD0);
// What the settings page's worker learnt from an ONVIF device (read or apply).
inline constexpr QEvent::Type WM_ONVIF_RESULT = static_cast<QEvent::Type>(0x04C9);
// A batch pass's worker: one row's new state, and the pass's end.
inline constexpr QEvent::Type WM_BATCH_ROW = static_cast<QEvent::Type>(0x04CA);
inline constexpr QEvent::Type WM_BATCH_END = static_cast<QEvent::Type>(0x04CB);
// The batch completion page's worker: whether a camera's web page answered.
inline constexpr QEvent::Type WM_WEB_CHECKED = static_cast<QEvent::Type>(0x04CC);

class PrivateMessageEvent : public QEvent {
public:
    PrivateMessageEvent(QEvent::Type type, uintptr_t wParam, intptr_t lParam)
        : QEvent(type), m_wParam(wParam), m_lParam(lParam) {}

    template <typename T>
    PrivateMessageEvent(QEvent::Type type, uintptr_t wParam, intptr_t lParam,
                        std::unique_ptr<T> payload)
        : QEvent(type),
          m_wParam(wParam),
          m_lParam(lParam),
          m_payload(payload.release(), [](void* p) { delete static_cast<T*>(p); }),
          m_payloadType(&typeid(T)) {}

    uintptr_t wParam() const {
        Received();
        return m_wParam;
    }
    intptr_t lParam() const {
        Received();
        return m_lParam;
    }

    // Called by the poster once the event is complete, before it is handed to Qt.
    void MarkPosted() { m_posted.store(true, std::memory_order_release); }

    // The carried object, still owned by the event; nullptr when there is none or it is not
    // a T.
    template <typename T>
    T* Payload() const {
        Received();
        return HoldsPayloadOf<T>() ? static_cast<T*>(m_payload.get()) : nullptr;
    }

    // Takes the carried object over; afterwards the event holds none.
    template <typename T>
    std::unique_ptr<T> TakePayload() {
        Received();
        if (!HoldsPayloadOf<T>()) return nullptr;
        m_payloadType = nullptr;
        return std::unique_ptr<T>(static_cast<T*>(m_payload.release()));
    }

private:
    // Qt hands the event to the receiving thread under its own lock, which the thread sanitizer
    // cannot see into; pairing the poster's release with this acquire shows it that everything
    // the poster wrote (the event and its object) was written before the receiver reads it.
    void Received() const { (void)m_posted.load(std::memory_order_acquire); }

    template <typename T>
    bool HoldsPayloadOf() const {
        return m_payload && m_payloadType != nullptr && *m_payloadType == typeid(T);
    }

    uintptr_t m_wParam;
    intptr_t m_lParam;
    std::unique_ptr<void, void (*)(void*)> m_payload{nullptr, [](void*) {}};
    const std::type_info* m_payloadType = nullptr;
    std::atomic<bool> m_posted{false};
};

// Posts a private message to `target` from any thread; it is delivered on the target's
// thread. `target` must stay alive until the call returns; a null target drops the message.
void PostPrivateMessage(QObject* target, QEvent::Type type, uintptr_t wParam = 0,
                        intptr_t lParam = 0);

template <typename T>
void PostPrivateMessage(QObject* target, QEvent::Type type, std::unique_ptr<T> payload,
                        uintptr_t wParam = 0, intptr_t lParam = 0) {
    if (target == nullptr) return;  // the payload is freed here
    auto* event = new PrivateMessageEvent(type, wParam, lParam, std::move(payload));
    event->MarkPosted();
    QCoreApplication::postEvent(target, event);
}
