/*
 * Tests the desktop bridge. OpenUrl hands http and https addresses to a replaceable handler and
 * refuses every other target without calling it. SetClipboardText must work both on the UI thread
 * and from a worker thread.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <thread>

#include "platform/desktop.h"

class DesktopTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function, so a handler that captures a test's local vector or flag
    // never outlives that test.
    void cleanup() { SetOpenUrlHandler({}); }

    void webAddressesReachTheDesktop() {
        std::vector<std::string> opened;
        SetOpenUrlHandler([&opened](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        QVERIFY(OpenUrl("http://192.168.1.20:81"));
        QVERIFY(OpenUrl("https://192.168.1.20"));
        QCOMPARE(opened.size(), size_t(2));
        QCOMPARE(opened[0], std::string("http://192.168.1.20:81"));
    }

    // Only web addresses are opened: a camera's text must not open files or run programs.
    void otherTargetsAreRefused_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("local file") << "file:///etc/passwd";
        QTest::newRow("bare path") << "/usr/bin/xterm";
        QTest::newRow("window text") << "Static";
        QTest::newRow("empty") << "";
        QTest::newRow("script") << "javascript:alert(1)";
        QTest::newRow("no host") << "http://";
        QTest::newRow("other scheme") << "smb://host/share";
    }
    void otherTargetsAreRefused() {
        QFETCH(QString, url);
        bool called = false;
        SetOpenUrlHandler([&called](const std::string&) { return called = true; });
        // The handler would report success, so a false result here can only come from OpenUrl
        // refusing the target before the handler is reached.
        QVERIFY(!OpenUrl(url.toStdString()));
        QVERIFY(!called);
    }

    void clipboardTakesTextFromAnyThread() {
        QVERIFY(SetClipboardText("UID-ABC-123"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("UID-ABC-123"));
        bool ok = false;
        std::thread worker([&ok] { ok = SetClipboardText("from worker ä"); });
        // QTRY_COMPARE keeps the event loop running while it polls, so a worker call that needs
        // the UI thread can complete. Joining the worker only afterwards means the test never
        // blocks on it first.
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString("from worker ä"));
        worker.join();
        QVERIFY(ok);
    }
};

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
