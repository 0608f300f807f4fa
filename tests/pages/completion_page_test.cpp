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

ApplyOutcome Outcome(ApplyOutcome::Kind kind, const char* address, int port,
                     const char* reason = "") {
    ApplyOutcome outcome;
    outcome.kind = kind;
    outcome.address = address;
    outcome.port = port;
    outcome.reason = reason;
    return outcome;
}

// SetResult from a thread of its own, as any thread may call it.
void SetResultFromReplyThread(CCompleteInstall& page, int success, const char* address, int port) {
    const ApplyOutcome outcome =
        Outcome(success ? ApplyOutcome::kDone : ApplyOutcome::kRefused, address, port);
    std::thread([&page, outcome] { page.SetResult(outcome); }).join();
}

// A search that finds what it is told to, at once, and records what it looked for.
struct FakeLocate {
    std::optional<DeviceRecord> found;
    std::vector<std::string> ids;
    CCompleteInstall::Locate Function() {
        return [this](const std::string& id, std::chrono::milliseconds, const std::atomic<bool>&) {
            ids.push_back(id);
            return found;
        };
    }
};

// WS-Discovery that hears what it is told to (or nothing), at once, and records what it
// looked for.
struct FakeOnvifLocate {
    std::optional<OnvifDevice> heard;
    std::vector<std::string> endpoints;
    CCompleteInstall::OnvifLocate Function() {
        return [this](const std::string& endpoint, const std::function<bool(const OnvifDevice&)>&,
                      std::chrono::milliseconds, const std::atomic<bool>&) {
            endpoints.push_back(endpoint);
            return heard;
        };
    }
};

struct Page {
    explicit Page(CCompleteInstall::ConnectTest test, CCompleteInstall::Locate locate = {},
                  CCompleteInstall::OnvifLocate onvifLocate = {})
        : page(new CCompleteInstall(&frame, std::move(test), std::move(locate),
                                    std::move(onvifLocate))) {
        frame.show();
        page->show();
    }
    QProgressBar* Progress() { return qobject_cast<QProgressBar*>(ControlById(page, 1009)); }
    CHyperLink* Link() { return qobject_cast<CHyperLink*>(ControlById(page, 1010)); }
    QString Note() { return qobject_cast<CMyStatic*>(ControlById(page, 1015))->text(); }
    QString Headline() { return qobject_cast<CMyStatic*>(ControlById(page, 1014))->text(); }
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
        std::ofstream(m_dir.filePath("config.ini").toStdString()) << "[String]\n失败=Failed\n";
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
        // Nothing claims success while the reply is awaited; the page says what it waits for.
        p.page->SetResult(Outcome(ApplyOutcome::kWaiting, "192.168.77.20", 80));
        QTRY_COMPARE(p.Headline(),
                     QString("Waiting for the camera to confirm the new settings..."));
        ApplyOutcome waiting = Outcome(ApplyOutcome::kWaiting, "192.168.77.20", 80);
        waiting.waitSeconds = 6;
        p.page->SetResult(waiting);
        QTRY_COMPARE(
            p.Headline(),
            QString("Waiting for the camera to confirm the new settings (at most 6 s)..."));
        QVERIFY(p.Waiting());
        QTRY_VERIFY(p.Progress()->value() >= 5);  // it steps by 5 every 200 ms
        p.Progress()->setValue(100);
        QTRY_COMPARE(p.Progress()->value(), 5);  // and starts again from the beginning
    }

    void doneByDhcpWithoutAnAddressTriesNothingAndSaysWhereToLook() {
        // A camera told to take DHCP that did not say which address it got, and no way to look
        // for it (no ONVIF endpoint to probe for).
        FakeConnect connect(true);
        Page p(connect.Test());
        SetResultFromReplyThread(*p.page, 1, "", 80);
        QTRY_VERIFY(p.Headline().contains("DHCP"));
        QVERIFY(p.Progress()->isHidden() && p.Link()->isHidden());
        QCOMPARE(p.Note(), QString("A new search on the device list shows where it is now."));
        QTest::qWait(50);
        QCOMPARE(connect.CallCount(), std::size_t{0});
    }

    // An ONVIF device is confirmed only when its web page answers and WS-Discovery hears its
    // endpoint with an XAddr at the new address; after DHCP (no address) WS-Discovery finds
    // where it went. An empty address sent is DHCP; an empty XAddr heard is nothing heard.
    void onvifDeviceIsHeardWhereItWasSent_data() {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("heardAt");
        QTest::addColumn<bool>("webAnswers");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("link");
        const QString installed = "The equipment has been installed successfully";
        const QString otherPage =
            "A web page answers at 192.168.77.40:8080, but the device was "
            "not heard there: it may be another device's page.";
        const QString tried = "Tried: 192.168.77.40:8080 for 5 s.\n";
        const QString notHeard = "WS-Discovery did not hear urn:uuid:cam-1 within 5 s.";
        QTest::newRow("heard at the new address")
            << "192.168.77.40"
            << "http://192.168.77.40:8080/onvif/device_service" << true << installed
            << "WS-Discovery hears urn:uuid:cam-1 at 192.168.77.40.\n"
            << "http://192.168.77.40:8080";
        QTest::newRow("heard elsewhere")
            << "192.168.77.40"
            << "http://192.168.1.64/onvif/device_service" << true << otherPage
            << tried +
                   "WS-Discovery hears urn:uuid:cam-1 at "
                   "http://192.168.1.64/onvif/device_service."
            << "Failed";
        QTest::newRow("not heard") << "192.168.77.40"
                                   << "" << true << otherPage << tried + notHeard << "Failed";
        QTest::newRow("heard, web page silent")
            << "192.168.77.40"
            << "http://192.168.77.40:8080/onvif/device_service" << false
            << "The camera took the new settings but does not answer at its new address."
            << tried +
                   "WS-Discovery hears urn:uuid:cam-1 at "
                   "http://192.168.77.40:8080/onvif/device_service."
            << "Failed";
        QTest::newRow("DHCP, found")
            << ""
            << "http://192.168.77.99:8080/onvif/device_service" << true << installed
            << "WS-Discovery hears urn:uuid:cam-1 at 192.168.77.99.\n"
            << "http://192.168.77.99:8080";
        QTest::newRow("DHCP, not found")
            << ""
            << "" << true
            << "The camera confirmed the new settings. It takes its address by DHCP and did not "
               "say which."
            << notHeard + "\nA new search on the device list shows where it is now."
            << "";
    }

    void onvifDeviceIsHeardWhereItWasSent() {
        QFETCH(QString, sent);
        QFETCH(QString, heardAt);
        QFETCH(bool, webAnswers);
        QFETCH(QString, headline);
        QFETCH(QString, note);
        QFETCH(QString, link);
        FakeConnect connect(webAnswers);
        FakeOnvifLocate onvif;
        if (!heardAt.isEmpty()) {
            OnvifDevice device;
            device.endpoint = "urn:uuid:cam-1";
            device.xaddrs = {heardAt.toStdString()};
            QVERIFY(XAddrIpv4(heardAt.toStdString(), device.host, device.port));
            onvif.heard = device;
        }
        Page p(connect.Test(), {}, onvif.Function());
        p.frame.m_onvifDevice.endpoint = "urn:uuid:cam-1";
        CopyToField(p.frame.m_devicePrevious.ip, "192.168.1.64");
        p.page->SetResult(Outcome(ApplyOutcome::kDone, sent.toUtf8().data(), 8080));
        QTRY_VERIFY_WITH_TIMEOUT(p.Progress()->isHidden(), 10000);
        QVERIFY(p.Headline().startsWith(headline));
        QVERIFY2(p.Note().startsWith(note), qPrintable(p.Note()));
        QCOMPARE(p.Link()->isHidden(), link.isEmpty());
        if (!link.isEmpty()) QCOMPARE(p.Link()->text(), link);
        QCOMPARE(onvif.endpoints, std::vector<std::string>{"urn:uuid:cam-1"});
        // The web page is tried where the device was sent, or where it was found after DHCP.
        const QString tried = sent.isEmpty() ? QUrl(heardAt).host() : sent;
        for (const std::string& call : connect.Calls())
            QCOMPARE(QString::fromStdString(call), tried + ":8080");
        QCOMPARE(connect.CallCount() > 0, !tried.isEmpty());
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
        QVERIFY(p.Headline().startsWith("The equipment has been installed successfully"));
        QCOMPARE(ReadChangeLog(ChangeLogPath()).back().confirmedBy, std::string("completion-page"));
        QCOMPARE(connect.Calls(), std::vector<std::string>{"192.168.77.20:8080"});
        QCOMPARE(p.Link()->text(), QString("http://192.168.77.20:8080"));
        QCOMPARE(p.Link()->GetTarget(), QString("http://192.168.77.20:8080"));

        m_opened.clear();
        QTest::mouseClick(p.Link(), Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(m_opened, std::vector<std::string>{"http://192.168.77.20:8080"});

        // A new apply (Back, then Next once more): the page waits for its outcome.
        p.page->SetResult(Outcome(ApplyOutcome::kWaiting, "192.168.77.20", 80));
        QTRY_VERIFY(p.Waiting());
    }

    // Each failure has its own headline and what to do, and no link.
    void failuresSayTheirReason_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("note");
        QTest::newRow("refused")
            << int(ApplyOutcome::kRefused) << ""
            << "The camera refused the user name or password: nothing was changed."
            << "Press Back, enter the camera's user and password, and press Next again.";
        QTest::newRow("rejected") << int(ApplyOutcome::kRejected)
                                  << "400 Bad Request; not taken: Port"
                                  << "The camera refused the new settings: 400 Bad Request; not "
                                     "taken: Port"
                                  << "Press Back to correct the settings and press Next again.";
    }

    void failuresSayTheirReason() {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        QFETCH(QString, headline);
        QFETCH(QString, note);
        FakeConnect connect(true);
        Page p(connect.Test());
        const QByteArray reasonText = reason.toUtf8();
        p.page->SetResult(
            Outcome(ApplyOutcome::Kind(kind), "192.168.77.20", 80, reasonText.data()));
        QTRY_VERIFY(p.Ended());
        QCOMPARE(p.Headline(), headline);
        QCOMPARE(p.Note(), note);
        QCOMPARE(p.Link()->text(), QString("Failed"));
        QCOMPARE(connect.CallCount(), 0u);
    }

    // No reply: nothing is known to have changed, and a search for the camera's id says
    // where it is now; the link goes to where it was found.
    void noReplySearchesForTheCamera() {
        FakeConnect connect(true);
        FakeLocate locate;
        Page p(connect.Test(), locate.Function());
        CopyToField(p.frame.m_device.id, "CAM-7");
        CopyToField(p.frame.m_devicePrevious.id, "CAM-7");
        CopyToField(p.frame.m_devicePrevious.ip, "192.168.1.100");
        CopyToField(p.frame.m_devicePrevious.port, "80");

        p.page->SetResult(Outcome(ApplyOutcome::kNoReply, "192.168.77.21", 8080));
        QTRY_COMPARE(p.Note(), QString("A search found no camera with id CAM-7 within 10 s.\n"
                                       "Before: 192.168.1.100:80   Sent to: 192.168.77.21:8080"));
        QCOMPARE(p.Headline(),
                 QString("The camera did not reply in time: nothing is known to have changed."));
        QCOMPARE(locate.ids, std::vector<std::string>{"CAM-7"});
        QCOMPARE(p.Link()->text(), QString("Failed"));

        DeviceRecord found{};
        CopyToField(found.id, "CAM-7");
        CopyToField(found.ip, "192.168.1.100");
        CopyToField(found.port, "80");
        locate.found = found;
        p.page->SetResult(
            Outcome(ApplyOutcome::kNoReply, "192.168.77.21", 8080, "Not confirmed: Port"));
        QTRY_COMPARE(p.Note(), QString("A search found the camera at 192.168.1.100:80, its address "
                                       "before: the new address was not taken."));
        QCOMPARE(p.Headline(), QString("The camera did not reply in time: nothing is known to have "
                                       "changed.\nNot confirmed: Port"));
        QCOMPARE(p.Link()->text(), QString("http://192.168.1.100"));

        CopyToField(locate.found->ip, "192.168.77.21");
        CopyToField(locate.found->port, "8080");
        p.page->SetResult(Outcome(ApplyOutcome::kNoReply, "192.168.77.21", 8080));
        QTRY_COMPARE(p.Note(), QString("A search found the camera at 192.168.77.21:8080, the "
                                       "address sent: it took the new address."));
        QCOMPARE(p.Link()->text(), QString("http://192.168.77.21:8080"));
        QCOMPARE(connect.CallCount(), 0u);
    }

    void failureTextWithoutTranslationIsTheKey() {
        QTemporaryDir empty;
        g_strModuleDir = empty.path().toStdString();
        FakeConnect connect(true);
        Page p(connect.Test());
        p.page->SetResult(Outcome(ApplyOutcome::kRefused, "192.168.77.20", 80));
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
            QCOMPARE(p.Link()->text(), QString("Failed"));
            QCOMPARE(connect.CallCount(), 0u);
        }
    }

    // The user is told where the camera was and where it was sent, to look for it there.
    void unreachableCameraIsTriedForFiveSeconds() {
        FakeConnect connect(false);
        Page p(connect.Test());
        CopyToField(p.frame.m_devicePrevious.id, "CAM-7");
        CopyToField(p.frame.m_devicePrevious.ip, "192.168.1.100");
        CopyToField(p.frame.m_devicePrevious.port, "80");
        QElapsedTimer clock;
        clock.start();
        SetResultFromReplyThread(*p.page, 1, "192.168.77.21", 8080);
        QTRY_VERIFY_WITH_TIMEOUT(p.Ended(), 10000);
        QVERIFY(clock.elapsed() >= 5000);
        QVERIFY(connect.CallCount() > 1);  // refused at once, tried again without a pause
        QCOMPARE(p.Link()->text(), QString("Failed"));
        QCOMPARE(p.Headline(), QString("The camera took the new settings but does not answer at "
                                       "its new address."));
        QCOMPARE(p.Note(), QString("Tried: 192.168.77.21:8080 for 5 s.\nBefore: 192.168.1.100:80"));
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
