/*
 * Tests private messages posted to a QObject. Each message carries a type, two integer parameters
 * and an optional owned payload, can be posted from any thread, and arrives as a
 * PrivateMessageEvent. Receiver takes the payload out, and Record's live count shows that each
 * payload is freed exactly once, whether it was taken, left in the event, or never delivered.
 */
#include <QTest>
#include <atomic>
#include <thread>

#include "platform/messages.h"

namespace {

// A payload that counts the live copies, so a lost one shows.
struct Record {
    // Shared across all tests, so each test must bring it back to zero before the next one starts.
    static inline std::atomic<int> alive = 0;
    explicit Record(int v) : value(v) { ++alive; }
    ~Record() { --alive; }
    int value;
};

class Receiver : public QObject {
public:
    bool takePayload = true;
    QEvent::Type type = QEvent::None;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    std::unique_ptr<Record> record;
    bool wrongTypeGaveNull = false;

protected:
    bool event(QEvent* event) override {
        // Qt's own events go to the base class; only types in the user range are treated as
        // private messages.
        if (event->type() < QEvent::User) return QObject::event(event);
        auto* message = static_cast<PrivateMessageEvent*>(event);
        type = message->type();
        wParam = message->wParam();
        lParam = message->lParam();
        // Asking for a payload of the wrong type must give null rather than a cast of the wrong
        // object.
        wrongTypeGaveNull = message->Payload<int>() == nullptr;
        if (takePayload) record = message->TakePayload<Record>();
        return true;
    }
};

}  // namespace

class MessagesTest : public QObject {
    Q_OBJECT
private slots:
    void messageNumbersAreKept() {
        // Pins the numeric value of each message type.
        QCOMPARE(int(WM_FOUND_BY_BROADCAST), 0x07EA);
        QCOMPARE(int(WM_FOUND_BY_MULTICAST), 0x07EB);
        QCOMPARE(int(WM_APPLY_RESULT), 0x04C8);
        QCOMPARE(int(WM_WIFI_CHECK_DONE), 0x0BD0);
    }

    void postedFromWorkerArrivesWithParametersAndPayload() {
        Receiver receiver;
        std::thread worker([&receiver] {
            PostPrivateMessage(&receiver, WM_FOUND_BY_MULTICAST, std::make_unique<Record>(7), 3,
                               -1);
        });
        worker.join();
        QTRY_VERIFY(receiver.record != nullptr);
        QCOMPARE(receiver.type, WM_FOUND_BY_MULTICAST);
        QCOMPARE(receiver.wParam, uintptr_t(3));
        QCOMPARE(receiver.lParam, intptr_t(-1));
        QCOMPARE(receiver.record->value, 7);
        QVERIFY(receiver.wrongTypeGaveNull);
        receiver.record.reset();
        // Resetting the taken payload frees the only copy, which shows none stayed behind in the
        // event.
        QCOMPARE(Record::alive.load(), 0);
    }

    void messageWithoutPayload() {
        Receiver receiver;
        PostPrivateMessage(&receiver, WM_APPLY_RESULT, 1);
        QTRY_COMPARE(receiver.type, WM_APPLY_RESULT);
        QCOMPARE(receiver.wParam, uintptr_t(1));
        QVERIFY(receiver.record == nullptr);
    }

    // However a message ends without being taken, its payload is freed with it.
    void undeliveredPayloadIsFreed() {
        {
            auto* receiver = new Receiver;
            PostPrivateMessage(receiver, WM_FOUND_BY_BROADCAST, std::make_unique<Record>(1));
            QCOMPARE(Record::alive.load(), 1);
            delete receiver;  // drops the pending event
            QCOMPARE(Record::alive.load(), 0);
        }
        {
            Receiver receiver;
            receiver.takePayload = false;
            PostPrivateMessage(&receiver, WM_FOUND_BY_BROADCAST, std::make_unique<Record>(2));
            QTRY_COMPARE(receiver.type, WM_FOUND_BY_BROADCAST);
            // The event was handled but its payload was left in it, and destroying the event freed
            // it.
            QCOMPARE(Record::alive.load(), 0);
        }
        PostPrivateMessage(nullptr, WM_FOUND_BY_BROADCAST, std::make_unique<Record>(3));
        // Posting to a null receiver delivers nothing, and the payload is freed at once.
        QCOMPARE(Record::alive.load(), 0);
    }
};

QTEST_MAIN(MessagesTest)
#include "messages_test.moc"
