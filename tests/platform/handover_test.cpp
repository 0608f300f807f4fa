/*
 * Tests the two ways of running code on the UI thread. SendToUiThread runs the call and only then
 * returns, immediately when already on the UI thread. PostToUiThread always queues the call for
 * the event loop, even when posting from the UI thread itself.
 */
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

#include "platform/handover.h"

class HandoverTest : public QObject {
    Q_OBJECT
private slots:
    void sendOnUiThreadRunsAtOnce() {
        bool ran = false;
        SendToUiThread([&ran] { ran = true; });
        QVERIFY(ran);
        QVERIFY(IsUiThread());
    }

    // The worker waits until the UI thread has run the call, and the call runs there.
    void sendFromWorkerBlocksUntilServed() {
        QThread* uiThread = QThread::currentThread();
        std::atomic<bool> workerReturned = false;
        QThread* ranOn = nullptr;
        int value = 0;
        int valueSeenByWorker = -1;
        std::thread worker([&] {
            SendToUiThread([&] {
                ranOn = QThread::currentThread();
                value = 42;
            });
            valueSeenByWorker = value;
            workerReturned = true;
        });
        // The UI thread serves the send only while its event loop runs, which QTRY_VERIFY does as
        // it polls. Joining first would leave the worker blocked.
        QTRY_VERIFY(workerReturned.load());
        worker.join();
        QCOMPARE(ranOn, uiThread);
        QCOMPARE(valueSeenByWorker, 42);
    }

    void postFromWorkerRunsLaterOnUiThread() {
        QThread* uiThread = QThread::currentThread();
        std::atomic<QThread*> ranOn = nullptr;
        std::thread worker([&] { PostToUiThread([&] { ranOn = QThread::currentThread(); }); });
        worker.join();  // a post never waits for the UI thread
        // Nothing has run the UI event loop since the post, so the queued call cannot have run
        // yet.
        QCOMPARE(ranOn.load(), nullptr);
        QTRY_COMPARE(ranOn.load(), uiThread);
    }

    void postOnUiThreadIsQueued() {
        bool ran = false;
        PostToUiThread([&ran] { ran = true; });
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
    }
};

QTEST_MAIN(HandoverTest)
#include "handover_test.moc"
