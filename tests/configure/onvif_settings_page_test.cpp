// The network settings page for an ONVIF device inside the real frame, driven as a user drives
// it: the current settings read from the device service, a failed read said with the account to
// retype, and an apply sent through the device service with its outcome. The device service is
// a fake, so nothing is sent anywhere.
#include <QtTest>

#include "base/change_log.h"
#include "tests/configure/settings_page_fixture.h"

namespace {

OnvifDevice Device() {
    OnvifDevice device;
    device.endpoint = "urn:uuid:yard";
    device.xaddrs = {"http://[fe80::1]/onvif/device_service",
                     "http://192.168.1.100:8000/onvif/device_service"};
    device.host = "192.168.1.100";
    device.port = 8000;
    device.name = "Yard";
    return device;
}

// What the device service answers to a read: static addressing, the same address, port 8000 and
// name as Device(), and a MAC ending in 66. The tests wait for that MAC in control 1011 as the
// sign that the read has been shown.
OnvifDeviceSettings Read() {
    return {.interfaceToken = "eth0",
            .mac = "00:11:22:33:44:66",
            .dhcp = false,
            .address = "192.168.1.100",
            .mask = "255.255.255.0",
            .gateway = "192.168.1.1",
            .httpPort = 8000,
            .name = "Yard"};
}

}  // namespace

// Each test gets new services from init() and a new frame from OpenSettingsPage(). The folder set
// in initTestCase() lasts for the whole run, so the change log grows from test to test.
class OnvifSettingsPageTest : public QObject, private SettingsPageFixture {
    Q_OBJECT
    QStringList BoxTexts() {
        // Boxes whose text begins with kConfirmation are left out, so a count of 1 means one box
        // besides the question Next asks before writing.
        QStringList texts;
        for (const MessageBoxRequest& box : m_boxes->Boxes())
            if (box.text.rfind(kConfirmation, 0) != 0) texts << QString::fromStdString(box.text);
        return texts;
    }
    // Takes m_fake's OnvifLock before reading onvifReads, as every other read of onvifReads in
    // these tests does.
    std::size_t Reads() {
        auto lock = m_fake->OnvifLock();
        return m_fake->onvifReads.size();
    }
    // Keeps the log lines that begin with SetResult, in order. The apply test expects two of them:
    // one with 0 as the apply starts, then one with the outcome.
    QStringList Results() {
        QStringList told;
        for (const std::string& line : m_log)
            if (line.rfind("SetResult", 0) == 0) told << QString::fromStdString(line);
        return told;
    }

    // The frame's chosen device and its ONVIF device are both set before ShowSettingsPage(), so
    // the page finds them when Next, Next reaches it.
    void OpenSettingsPage() {
        MakeFrame();
        CopyToField(m_frame->m_device.ip, "192.168.1.100");
        CopyToField(m_frame->m_device.port, "8000");
        CopyToField(m_frame->m_device.name, "Yard");
        m_frame->m_onvifDevice = Device();
        ShowSettingsPage();
    }

private slots:
    // Runs once for all tests and rows, so the apply test reads only entries.back() of the shared
    // change log.
    void initTestCase() { UseTestFolder(); }

    void init() {
        m_log.clear();
        m_fake = std::make_unique<FakeSettingsServices>();
        CopyToField(m_fake->suggestion.ip, "192.168.1.150");
        CopyToField(m_fake->suggestion.mask, "255.255.255.0");
        CopyToField(m_fake->suggestion.gateway, "192.168.1.1");
        m_fake->onvifSettings = Read();
        m_boxes = std::make_unique<MessageBoxRecorder>();
    }

    // The frame goes first, while the recorder and the services handed to its page still exist.
    void cleanup() {
        m_frame.reset();
        m_boxes.reset();
        m_fake.reset();
    }

    // While the device is read a progress text says so and Next waits; then the lower group
    // shows what it read and the upper group the suggestion. WiFi is not offered.
    void theDeviceIsReadThenTheSuggestionProposed() {
        // Holding the device service keeps the read pending, so the page can be checked while it
        // reads. ReleaseOnvif() below lets the read finish.
        m_fake->HoldOnvif();
        OpenSettingsPage();
        QVERIFY(TextOf(1024).contains("Reading the settings of the device at 192.168.1.100"));
        // Control 1053, which the other page test reads as "WIFI Settings", is disabled here, and
        // its tooltip mentions ONVIF.
        QVERIFY(!Control(1053)->isEnabled());
        QVERIFY(Control(1053)->toolTip().contains("ONVIF"));
        UserClick(FrameButton(kNext));  // nothing is sent before the device was read
        QVERIFY(m_page->isVisible());
        m_fake->ReleaseOnvif();
        // Polls until the MAC from Read() appears, which can only happen after the read is
        // released.
        QTRY_COMPARE(TextOf(1011), QString("00:11:22:33:44:66"));
        // Controls 1002 to 1013 and 1047 show what was read, with port 8000 in both 1013 and 1047.
        // Controls 1005 to 1007 show init()'s suggestion.
        const std::pair<int, QString> expected[] = {
            {1002, "192.168.1.100"}, {1009, "255.255.255.0"}, {1010, "192.168.1.1"},
            {1012, "Yard"},          {1013, "8000"},          {1047, "8000"},
            {1005, "192.168.1.150"}, {1006, "255.255.255.0"}, {1007, "192.168.1.1"},
        };
        for (const auto& [id, text] : expected) QCOMPARE(TextOf(id), text);
        QVERIFY(TextOf(1024).contains("writes these settings"));
        // Exactly one read was made, to the IPv4 service address, with the default user admin.
        auto lock = m_fake->OnvifLock();
        QCOMPARE(m_fake->onvifReads.size(), std::size_t{1});
        const OnvifAccess& access = m_fake->onvifReads[0];
        QCOMPARE(access.target.host, std::string("192.168.1.100"));
        QCOMPARE(int(access.target.port), 8000);
        QCOMPARE(access.target.path, std::string("/onvif/device_service"));
        QCOMPARE(access.user, std::string("admin"));
        QVERIFY(BoxTexts().isEmpty());
    }

    // A read that fails says why; the account is retyped and Next reads again with it.
    void aFailedReadSaysWhyAndNextReadsAgain_data() {
        // Each row sets how the read fails and a phrase that the single box must contain. The
        // rejected row relies on the reason "Busy" set in the test, and the silent row names the
        // device's address.
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("says");
        QTest::newRow("refused") << int(CgiFailure::kRefused) << "refused the user name";
        QTest::newRow("rejected") << int(CgiFailure::kRejected) << "could not do it: Busy";
        QTest::newRow("silent") << int(CgiFailure::kNoAnswer) << "did not answer at 192.168.1.100";
    }

    void aFailedReadSaysWhyAndNextReadsAgain() {
        QFETCH(int, failure);
        QFETCH(QString, says);
        // Set before the page opens, so the very first read fails. onvifReason is the text that a
        // rejection carries.
        m_fake->onvifReadFailure = static_cast<CgiFailure>(failure);
        m_fake->onvifReason = "Busy";
        OpenSettingsPage();
        QTRY_COMPARE(BoxTexts().size(), 1);
        QVERIFY2(BoxTexts()[0].contains(says), qPrintable(BoxTexts()[0]));
        QVERIFY(TextOf(1024).contains("Check the user and password"));
        QCOMPARE(TextOf(1011), QString());  // nothing read is shown as read
        {
            // The failure is cleared under the lock, and the block ends before the page is driven
            // again, so the lock is not held while the page reads a second time.
            auto lock = m_fake->OnvifLock();
            m_fake->onvifReadFailure = CgiFailure::kNone;
        }
        // Click into the password field, select all with Ctrl+A and type over it, so the retyped
        // password replaces the one shown.
        UserClick(Control(1042));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        UserType(Control(1042), "s3cret");
        // After a failed read, Next reads again instead of moving on: the page stays visible and
        // nothing is applied.
        UserClick(FrameButton(kNext));
        QTRY_COMPARE(TextOf(1011), QString("00:11:22:33:44:66"));
        QVERIFY(m_page->isVisible());
        auto lock = m_fake->OnvifLock();
        QCOMPARE(m_fake->onvifReads.size(), std::size_t{2});
        QCOMPARE(m_fake->onvifReads[1].password, std::string("s3cret"));
        QVERIFY(m_fake->onvifApplies.empty());
    }

    // Next, once confirmed, sends the change through the device service; the outcome is said
    // once, truthfully, reaches the completion page and the change log.
    void anApplyGoesThroughTheDeviceService_data() {
        // Each row pairs how the apply fails with the phrase its box must contain, the
        // ApplyOutcome expected in the last SetResult line, and the ChangeOutcome expected in the
        // change log. A missed deadline maps to kNoReply and kNoAnswer.
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("outcome");
        QTest::newRow("done") << int(CgiFailure::kNone) << "modified successfully"
                              << int(ApplyOutcome::kDone) << int(ChangeOutcome::kDone);
        QTest::newRow("refused") << int(CgiFailure::kRefused) << "refused the user name"
                                 << int(ApplyOutcome::kRefused) << int(ChangeOutcome::kRefused);
        QTest::newRow("rejected") << int(CgiFailure::kRejected) << "new settings: Address taken"
                                  << int(ApplyOutcome::kRejected) << int(ChangeOutcome::kRejected);
        QTest::newRow("silent") << int(CgiFailure::kDeadline) << "did not reply in time"
                                << int(ApplyOutcome::kNoReply) << int(ChangeOutcome::kNoAnswer);
    }

    void anApplyGoesThroughTheDeviceService() {
        QFETCH(int, failure);
        QFETCH(QString, box);
        QFETCH(int, kind);
        QFETCH(int, outcome);
        // Only the apply fails; the read still answers Read(). The reason feeds the rejected row's
        // box.
        m_fake->onvifApplyFailure = static_cast<CgiFailure>(failure);
        m_fake->onvifReason = "Address taken";
        OpenSettingsPage();
        QTRY_COMPARE(TextOf(1011), QString("00:11:22:33:44:66"));
        // Replace port 8000 with 8080, the only change made besides the suggested network.
        UserClick(Control(1047));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        UserType(Control(1047), "8080");
        // Next first raises the confirmation, which BoxTexts() leaves out. The recorder's answer
        // lets the apply go out, as the single recorded apply below shows.
        UserClick(FrameButton(kNext));
        QTRY_COMPARE(BoxTexts().size(), 1);
        QVERIFY2(BoxTexts()[0].contains(box), qPrintable(BoxTexts()[0]));
        // The page is left whatever the outcome.
        QVERIFY(!m_page->isVisible());
        QCOMPARE(Results().size(), 2);
        QVERIFY(Results()[0].startsWith("SetResult 0 192.168.1.150 8080"));
        QVERIFY(Results()[1].startsWith(QString("SetResult %1 192.168.1.150 8080").arg(kind)));
        {
            auto lock = m_fake->OnvifLock();
            QCOMPARE(m_fake->onvifApplies.size(), std::size_t{1});
            // What was sent: the interface token from the read, static addressing with the
            // suggestion, port 8080 and no name, since the name was left as read.
            const OnvifNetworkChange& sent = m_fake->onvifApplies[0].change;
            QCOMPARE(sent.interfaceToken, std::string("eth0"));
            QVERIFY(!sent.dhcp);
            QCOMPARE(sent.address, std::string("192.168.1.150"));
            QCOMPARE(sent.mask, std::string("255.255.255.0"));
            QCOMPARE(sent.gateway, std::string("192.168.1.1"));
            QCOMPARE(int(sent.httpPort), 8080);
            QVERIFY(!sent.name);
        }
        // Only the last entry belongs to this apply, because the log is shared by every test of
        // the run.
        const std::vector<ChangeEntry> entries = ReadChangeLog(ChangeLogPath());
        QVERIFY(!entries.empty());
        QCOMPARE(entries.back().source, std::string("onvif"));
        QCOMPARE(entries.back().cameraId, std::string("urn:uuid:yard"));
        QCOMPARE(int(entries.back().outcome), outcome);
        // Only a successful apply moves the frame's device to the new address; each failure leaves
        // 192.168.1.100.
        if (kind == ApplyOutcome::kDone)
            QCOMPARE(FieldText(m_frame->m_device.ip), std::string("192.168.1.150"));
        else
            QCOMPARE(FieldText(m_frame->m_device.ip), std::string("192.168.1.100"));
    }

    // A device that never answers does not hold the wizard's closing.
    void closingWhileTheDeviceIsSilentEndsTheRead() {
        // With the read held, destroying the frame must return in under two seconds, and no read
        // is counted as made.
        m_fake->HoldOnvif();
        OpenSettingsPage();
        QElapsedTimer timer;
        timer.start();
        m_frame.reset();
        QVERIFY(timer.elapsed() < 2000);
        QCOMPARE(Reads(), std::size_t{0});
    }
};

QTEST_MAIN(OnvifSettingsPageTest)
#include "onvif_settings_page_test.moc"
