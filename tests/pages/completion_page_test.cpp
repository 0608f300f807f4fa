// The completion page: its four looks, the reachability check on its worker thread, the
// camera's page address and link, the change log confirmed by a camera that answers, where to
// look for one that does not, and a page freed while its check still runs.

#include <QProgressBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "base/change_log.h"
#include "base/settings.h"
#include "base/text_field.h"
#include "controls/HyperLink.h"
#include "controls/MyStatic.h"
#include "pages/CompleteInstall.h"
#include "pages/page_address.h"
#include "platform/desktop.h"
#include "platform/dialog_builder.h"
#include "test_frame.h"

namespace {

// A connect test that records the addresses it was asked for and answers as told, a refusal
// after a short round trip. A held test lets each attempt finish only when released, or once
// released for good.
class FakeConnect {
public:
    explicit FakeConnect(bool answer, bool held = false) : m_answer(answer), m_held(held) {}

    CCompleteInstall::ConnectTest Test() {
        return [this](const std::string& address, std::uint16_t port) {
            std::unique_lock lock(m_mutex);
            m_calls.push_back(address + ":" + std::to_string(port));
            m_changed.wait(lock, [this] { return !m_held || m_releasedForGood || m_releases > 0; });
            if (m_releases > 0) --m_releases;
            if (!m_answer) m_changed.wait_for(lock, std::chrono::milliseconds(10));
            return m_answer;
        };
    }
    void ReleaseOne() {
        std::lock_guard lock(m_mutex);
        ++m_releases;
        m_changed.notify_all();
    }
    void ReleaseForGood() {
        std::lock_guard lock(m_mutex);
        m_releasedForGood = true;
        m_changed.notify_all();
    }
    std::vector<std::string> Calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::size_t CallCount() { return Calls().size(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_calls;
    const bool m_answer;
    const bool m_held;
    int m_releases = 0;
    bool m_releasedForGood = false;
};

// SetResult as the search library delivers it: on a thread of its own.
void SetResultFromReplyThread(CCompleteInstall& page, int success, const char* address, int port) {
    std::thread([&page, success, address, port] { page.SetResult(success, address, port); }).join();
}

struct Page {
    explicit Page(CCompleteInstall::ConnectTest test)
        : page(new CCompleteInstall(&frame, std::move(test))) {
        frame.show();
        page->show();
    }
    QProgressBar* Progress() { return qobject_cast<QProgressBar*>(ControlById(page, 1009)); }
    CHyperLink* Link() { return qobject_cast<CHyperLink*>(ControlById(page, 1010)); }
    QString Note() { return qobject_cast<CMyStatic*>(ControlById(page, 1015))->text(); }
    bool Waiting() { return !Progress()->isHidden() && Link()->isHidden(); }
    bool Ended() { return Progress()->isHidden() && !Link()->isHidden(); }

    TestFrame frame;
    CCompleteInstall* page;
};

}  // namespace

class CompletionPageTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::vector<std::string> m_opened;

private slots:
    void initTestCase() {
        std::ofstream(m_dir.filePath("config.ini").toStdString())
            << "[String]\n失败=Could not reach the camera\n";
        g_strModuleDir = m_dir.path().toStdString();
        qputenv("XDG_STATE_HOME", m_dir.filePath("state").toUtf8());
        SetOpenUrlHandler([this](const std::string& url) {
            m_opened.push_back(url);
            return true;
        });
    }

    void cleanupTestCase() { SetOpenUrlHandler({}); }

    void pageAddress_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("address");
        QTest::newRow("80 has no port") << 80 << "http://192.168.77.20";
        QTest::newRow("8080") << 8080 << "http://192.168.77.20:8080";
        QTest::newRow("0 is still written") << 0 << "http://192.168.77.20:0";
        QTest::newRow("81") << 81 << "http://192.168.77.20:81";
    }

    void pageAddress() {
        QFETCH(int, port);
        QFETCH(QString, address);
        QCOMPARE(QString::fromStdString(PageAddress("192.168.77.20", port)), address);
    }

    void waitsWithAProgressBarThatStartsOver() {
        FakeConnect connect(true);
        Page p(connect.Test());
        QVERIFY(p.Waiting());
        QTRY_VERIFY(p.Progress()->value() >= 5);  // it steps by 5 every 200 ms
        p.Progress()->setValue(100);
        QTRY_COMPARE(p.Progress()->value(), 5);  // and starts again from the beginning
    }

    void reachableCameraShowsItsLinkWhichOpensThePage() {
        // The change the settings page logged, confirmed once the camera answers.
        ChangeEntry change = NewChangeEntry("wizard");
        change.cameraId = "CAM-7";
        change.requested = {.ip = "192.168.77.20", .mask = "255.255.255.0", .port = "8080"};
        std::string error;
        QVERIFY(AppendChangeLine(ChangeLogPath(), ChangeEntryLine(change), error));

        FakeConnect connect(true);
        Page p(connect.Test());
        CopyToField(p.frame.m_device.id, "CAM-7");
        SetResultFromReplyThread(*p.page, 1, "192.168.77.20", 8080);
        QTRY_VERIFY(p.Ended());
        QCOMPARE(ReadChangeLog(ChangeLogPath()).back().confirmedBy, std::string("completion-page"));
        QCOMPARE(connect.Calls(), std::vector<std::string>{"192.168.77.20:8080"});
        QCOMPARE(p.Link()->text(), QString("http://192.168.77.20:8080"));
        QCOMPARE(p.Link()->GetTarget(), QString("http://192.168.77.20:8080"));

        m_opened.clear();
        QTest::mouseClick(p.Link(), Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(m_opened, std::vector<std::string>{"http://192.168.77.20:8080"});

        // Shown again (Back, then Next once more), the page waits for the new outcome.
        p.page->hide();
        p.page->show();
        QVERIFY(p.Waiting());
    }

    void refusedChangeShowsTheFailureText() {
        FakeConnect connect(true);
        Page p(connect.Test());
        SetResultFromReplyThread(*p.page, 0, "192.168.77.20", 80);
        QVERIFY(p.Waiting());  // not before 100 ms
        QTRY_VERIFY(p.Ended());
        QCOMPARE(p.Link()->text(), QString("Could not reach the camera"));
        QCOMPARE(connect.CallCount(), 0u);
    }

    void failureTextWithoutTranslationIsTheKey() {
        QTemporaryDir empty;
        g_strModuleDir = empty.path().toStdString();
        FakeConnect connect(true);
        Page p(connect.Test());
        p.page->SetResult(0, "192.168.77.20", 80);
        QTRY_VERIFY(p.Ended());
        QCOMPARE(p.Link()->text(), QString("失败"));
        g_strModuleDir = m_dir.path().toStdString();
    }

    void portOutsideItsRangeIsNeverTriedNorLinked() {
        for (const int port : {0, -1, 65536, 65616}) {
            FakeConnect connect(true);
            Page p(connect.Test());
            SetResultFromReplyThread(*p.page, 1, "192.168.77.20", port);
            QTRY_VERIFY(p.Ended());
            QCOMPARE(p.Link()->text(), QString("Could not reach the camera"));
            QCOMPARE(connect.CallCount(), 0u);
        }
    }

    // The user is told where the camera was and where it was sent, to look for it there.
    void unreachableCameraIsTriedForFiveSeconds() {
        FakeConnect connect(false);
        Page p(connect.Test());
        const QString usualNote = p.Note();
        CopyToField(p.frame.m_devicePrevious.id, "CAM-7");
        CopyToField(p.frame.m_devicePrevious.ip, "192.168.1.100");
        CopyToField(p.frame.m_devicePrevious.port, "80");
        QElapsedTimer clock;
        clock.start();
        SetResultFromReplyThread(*p.page, 1, "192.168.77.21", 8080);
        QTRY_VERIFY_WITH_TIMEOUT(p.Ended(), 10000);
        QVERIFY(clock.elapsed() >= 5000);
        QVERIFY(connect.CallCount() > 1);  // refused at once, tried again without a pause
        QCOMPARE(p.Link()->text(), QString("Could not reach the camera"));
        QCOMPARE(p.Note(), QString("The camera does not answer at its new address.\nBefore: "
                                   "192.168.1.100:80   Sent to: 192.168.77.21:8080"));
        QVERIFY(p.Note() != usualNote);
        // Shown again, the page waits with its usual note.
        p.page->hide();
        p.page->show();
        QCOMPARE(p.Note(), usualNote);
    }

    void secondChangeIsCheckedAfterTheRunningCheck() {
        FakeConnect connect(true, /*held=*/true);
        Page p(connect.Test());
        // The page waits for its running attempt when it goes: a failed check lets it end.
        const auto releaseAtEnd = qScopeGuard([&connect] { connect.ReleaseForGood(); });
        SetResultFromReplyThread(*p.page, 1, "192.168.77.20", 80);
        QTRY_COMPARE(connect.CallCount(), 1u);
        SetResultFromReplyThread(*p.page, 1, "192.168.77.30", 81);
        QTest::qWait(300);
        QCOMPARE(connect.CallCount(), 1u);  // waits for the running check

        connect.ReleaseOne();  // the first camera answers: its own link, then the next check
        QTRY_COMPARE(connect.CallCount(), 2u);
        QCOMPARE(p.Link()->text(), QString("http://192.168.77.20"));
        connect.ReleaseOne();
        QTRY_COMPARE(p.Link()->text(), QString("http://192.168.77.30:81"));
        QCOMPARE(connect.Calls(),
                 (std::vector<std::string>{"192.168.77.20:80", "192.168.77.30:81"}));
    }

    void pageFreedWhileItsCheckRuns() {
        FakeConnect connect(false);
        {
            Page p(connect.Test());
            SetResultFromReplyThread(*p.page, 1, "192.168.77.21", 80);
            QTRY_VERIFY(connect.CallCount() > 0);
            delete p.page;  // ends the worker first; nothing touches the freed page
        }
        const std::size_t calls = connect.CallCount();
        QTest::qWait(100);
        QCOMPARE(connect.CallCount(), calls);
    }
};

QTEST_MAIN(CompletionPageTest)
#include "completion_page_test.moc"
