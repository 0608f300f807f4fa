/*
 * Tests WaitWithMessagePump, which waits for any of several started threads while the UI thread
 * keeps handling events. It returns the index of a finished thread, or -1 on timeout. It clears
 * the finished slot by moving the last still-waited handle into it, so the caller passes a smaller
 * count next time. Handlers run during the wait may post, send to the UI thread or even wait on
 * the same slots.
 */
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

#include "platform/handover.h"
#include "platform/thread_handle.h"

namespace {

// A worker that runs until released.
class Gate {
public:
    // Polls every millisecond rather than blocking on a primitive, so Open from any thread
    // releases it.
    void Wait() {
        while (!m_open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Open() { m_open = true; }

private:
    std::atomic<bool> m_open = false;
};

// Lets a test make sure a thread has ended before the wait, so the result does not depend on
// timing.
void WaitUntilSignalled(const ThreadHandle* handle) {
    while (!IsThreadSignalled(handle)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

class ThreadHandleTest : public QObject {
    Q_OBJECT
private slots:
    void finishedThreadReturnsAtOnceAndClearsSlot() {
        ThreadHandle* handles[1] = {StartThread([] {})};
        QVERIFY(handles[0]);
        WaitUntilSignalled(handles[0]);
        // A timeout of 0 still reports a thread that has already ended.
        QCOMPARE(WaitWithMessagePump(handles, 1, 0), 0);
        QCOMPARE(handles[0], nullptr);
    }

    void timeoutKeepsRunningThreadInItsSlot() {
        Gate gate;
        ThreadHandle* handle = StartThread([&gate] { gate.Wait(); });
        ThreadHandle* handles[1] = {handle};
        // After 20 ms with the thread still held at the gate, the wait returns -1 and leaves the
        // array untouched.
        QCOMPARE(WaitWithMessagePump(handles, 1, 20), -1);
        QCOMPARE(handles[0], handle);
        QVERIFY(!IsThreadSignalled(handle));
        gate.Open();
        QCOMPARE(WaitWithMessagePump(handles, 1, kWaitInfinite), 0);
        QCOMPARE(handles[0], nullptr);
    }

    // The last handle still waited for moves into the slot of the one that finished.
    void finishedSlotTakesTheLastHandle() {
        Gate first, third;
        ThreadHandle* handles[3] = {StartThread([&first] { first.Wait(); }), StartThread([] {}),
                                    StartThread([&third] { third.Wait(); })};
        ThreadHandle* firstHandle = handles[0];
        ThreadHandle* thirdHandle = handles[2];
        WaitUntilSignalled(handles[1]);
        // Handle 1 had ended, so its slot takes the last handle, number 2, and slot 2 is cleared;
        // the later wait therefore passes a count of 2.
        QCOMPARE(WaitWithMessagePump(handles, 3, 20), -1);
        QCOMPARE(handles[0], firstHandle);
        QCOMPARE(handles[1], thirdHandle);
        QCOMPARE(handles[2], nullptr);
        first.Open();
        third.Open();
        QCOMPARE(WaitWithMessagePump(handles, 2, kWaitInfinite), 0);
        QCOMPARE(handles[0], nullptr);
        QCOMPARE(handles[1], nullptr);
    }

    void waitThatCannotBeMadeReturnsZero() {
        // With no handles, or only a null slot, there is nothing to wait for and the result is 0,
        // not -1.
        QCOMPARE(WaitWithMessagePump(nullptr, 0, kWaitInfinite), 0);
        ThreadHandle* handles[1] = {nullptr};
        QCOMPARE(WaitWithMessagePump(handles, 1, kWaitInfinite), 0);
    }

    // A handler that runs during the wait waits on the same slot and clears it: the outer wait
    // can no longer be made and fails, without touching the cleared slot.
    void slotClearedByNestedWaitFailsTheOuterWait() {
        Gate gate;
        ThreadHandle* handles[1] = {StartThread([&gate] { gate.Wait(); })};
        int nested = -1;
        // The posted handler runs while the outer wait pumps events. It opens the gate and then
        // waits on the same slot itself.
        PostToUiThread([&] {
            gate.Open();
            nested = WaitWithMessagePump(handles, 1, kWaitInfinite);
        });
        // The nested wait has already cleared the slot, and the outer wait then returns 0 as well.
        QCOMPARE(WaitWithMessagePump(handles, 1, kWaitInfinite), 0);
        QCOMPARE(nested, 0);
        QCOMPARE(handles[0], nullptr);
    }

    // The worker hands a change to the waiting UI thread and only then ends.
    void workerSendingToWaitingUiThreadCompletes() {
        QThread* uiThread = QThread::currentThread();
        QThread* servedOn = nullptr;
        ThreadHandle* handles[1] = {
            StartThread([&] { SendToUiThread([&] { servedOn = QThread::currentThread(); }); })};
        // The worker blocks in SendToUiThread until the UI thread serves it, which happens here
        // only because the wait pumps events.
        QCOMPARE(WaitWithMessagePump(handles, 1, kWaitInfinite), 0);
        QCOMPARE(servedOn, uiThread);
    }

    void postedEventsRunDuringTheWait() {
        Gate gate;
        bool posted = false;
        PostToUiThread([&] {
            posted = true;
            gate.Open();
        });
        // The thread starts after the post, and only the posted call opens the gate, so the wait
        // can end only if it runs posted events.
        ThreadHandle* handles[1] = {StartThread([&gate] { gate.Wait(); })};
        QCOMPARE(WaitWithMessagePump(handles, 1, kWaitInfinite), 0);
        QVERIFY(posted);
    }

    // Off the UI thread the wait blocks without touching the event loop.
    void waitOnWorkerThreadBlocks() {
        std::atomic<int> result = 1;
        std::thread waiter([&result] {
            ThreadHandle* handles[1] = {
                StartThread([] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); })};
            // Runs on a plain std::thread, where the wait must finish without an event loop.
            result = WaitWithMessagePump(handles, 1, kWaitInfinite);
        });
        waiter.join();
        QCOMPARE(result.load(), 0);
    }
};

QTEST_MAIN(ThreadHandleTest)
#include "thread_handle_test.moc"
