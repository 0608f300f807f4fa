// The network settings page inside the real frame, driven as a user drives it: clicks and keys
// go to the frame's window. The search library and the network service are fakes, so nothing
// is sent anywhere.
#include <QAbstractButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

#include "app/OrvaneDlg.h"
#include "base/change_log.h"
#include "base/settings.h"
#include "configure/DlgModifyIP.h"
#include "platform/dialog_builder.h"
#include "platform/message_box.h"
#include "platform/window_text.h"
#include "tests/configure/fake_settings_services.h"
#include "tests/frame/fake_pages.h"
#include "tests/support/user_input.h"

namespace {

constexpr int kNext = 1001, kBack = 1000;
const char* const kOccupied = "Invalied IP address or the IP is occupied";
const char* const kSucceeded = "The equipment has been modified successfully!";
const char* const kFailed = "Failed to modify device address!";
const char* const kPortQuestion = "Modify the port device will restart!";

DeviceRecord Camera() {
    DeviceRecord camera{};
    CopyToField(camera.id, "CAM-0001");
    CopyToField(camera.ip, "192.168.1.100");
    CopyToField(camera.mask, "255.255.255.0");
    CopyToField(camera.gateway, "192.168.1.1");
    CopyToField(camera.mac, "00:11:22:33:44:55");
    CopyToField(camera.name, "cam");
    CopyToField(camera.port, "80");
    camera.dhcp = 1;
    for (int i = 0; i < 16; ++i) camera.opaque[i] = static_cast<uint8_t>(0xA0 + i);
    return camera;
}

QStringList BoxTexts(const MessageBoxRecorder& boxes) {
    QStringList texts;
    for (const MessageBoxRequest& box : boxes.Boxes()) {
        texts << QString::fromStdString(box.text);
        if (box.caption != "Installation Wizard" || box.owner) texts << "(caption or owner)";
    }
    return texts;
}

}  // namespace

class SettingsPageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    CallLog m_log;
    std::unique_ptr<FakeSettingsServices> m_fake;
    std::unique_ptr<MessageBoxRecorder> m_boxes;
    std::unique_ptr<COrvaneDlg> m_frame;
    CDlgMofifyIP* m_page = nullptr;

    QWidget* Control(int id) { return ControlById(m_page, id); }
    QString TextOf(int id) { return WindowText(Control(id)); }
    QWidget* FrameButton(int id) { return ControlById(m_frame->ClientArea(), id); }
    bool OnSettingsPage() { return m_page->isVisible(); }
    // What the page sent and waited, in order.
    QStringList Sends() {
        QStringList sends;
        for (const std::string& line : m_fake->log)
            if (line.rfind("send", 0) == 0 || line.rfind("pause", 0) == 0)
                sends << QString::fromStdString(line);
        return sends;
    }
    int CountInLog(const std::string& entry) {
        return static_cast<int>(std::count(m_log.begin(), m_log.end(), entry));
    }

    // A fresh frame on the settings page with `camera` chosen.
    void OpenSettingsPage(const DeviceRecord& camera = Camera()) {
        m_log.clear();
        FrameServices services = FakeServices(m_log);
        auto pages = services.pages;
        FakeSettingsServices* fake = m_fake.get();
        services.pages = [pages, fake](int index, QWidget* parent) -> QDialog* {
            if (index == kSettingsPage) return new CDlgMofifyIP(parent, fake->Services());
            return pages(index, parent);
        };
        m_frame = std::make_unique<COrvaneDlg>(std::move(services));
        m_page = dynamic_cast<CDlgMofifyIP*>(m_frame->Page(kSettingsPage));
        auto* list = dynamic_cast<IDeviceListPage*>(m_frame->Page(kDeviceListPage));
        list->m_hBroadcastChannel = FakeSettingsServices::kBroadcast;
        list->m_hMulticastChannel = FakeSettingsServices::kMulticast;
        m_frame->SetChannel(FakeSettingsServices::kBroadcast, 1);
        m_frame->SetChannel(FakeSettingsServices::kMulticast, 0);
        m_frame->m_device = camera;
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        UserClick(FrameButton(kNext));
        UserClick(FrameButton(kNext));
        QVERIFY(OnSettingsPage());
    }

private slots:
    void initTestCase() {
        g_strModuleDir = m_dir.path().toStdString();
        // The change log of these tests stays in the test's folder.
        qputenv("XDG_STATE_HOME", m_dir.filePath("state").toUtf8());
    }

    void init() {
        m_fake = std::make_unique<FakeSettingsServices>();
        CopyToField(m_fake->suggestion.ip, "10.77.0.11");
        CopyToField(m_fake->suggestion.mask, "255.255.0.0");
        m_boxes = std::make_unique<MessageBoxRecorder>();
        OpenSettingsPage();
    }

    void cleanup() {
        m_frame.reset();
        m_boxes.reset();
        m_fake.reset();
    }

    void showingFillsTheCurrentAndTheSuggestedSettings() {
        const std::pair<int, QString> expected[] = {
            {1002, "192.168.1.100"},
            {1009, "255.255.255.0"},
            {1010, "192.168.1.1"},
            {1011, "00:11:22:33:44:55"},
            {1012, "cam"},
            {1013, "80"},
            {1049, "cam"},
            {1047, "80"},
            {1005, "10.77.0.11"},
            {1006, "255.255.0.0"},
            {1007, ""},
            {1041, "admin"},
            {1042, "ruvok"},
            {1034, "10.77.0.10"},
            {1053, "WIFI Settings"},
        };
        for (const auto& [id, text] : expected) QCOMPARE(TextOf(id), text);
        // The camera takes DHCP; the new settings start without it, their fields open.
        QVERIFY(qobject_cast<QAbstractButton*>(Control(1072))->isChecked());
        QVERIFY(!qobject_cast<QAbstractButton*>(Control(1052))->isChecked());
        QVERIFY(Control(1005)->isEnabled());
        QVERIFY(!Control(1051)->isVisible());
        // The page registered its reply handler on both channels.
        m_fake->Reply(FakeSettingsServices::kMulticast, 200, "200 OK");
        m_fake->Reply(FakeSettingsServices::kBroadcast, 200, "200 OK");
        QTRY_COMPARE(m_boxes->Boxes().size(), size_t(1));
    }

    void nextSendsTheChangesOnBothChannels_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("sends");
        QTest::addColumn<QStringList>("boxes");
        const QString net = "send 1", name = "send 5", port = "send 2", pause = "pause 200";
        QTest::newRow("nothing but the network")
            << "cam"
            << "80" << kMessageBoxOk << QStringList{net, net} << QStringList{};
        QTest::newRow("new name") << "客厅摄像机"
                                  << "80" << kMessageBoxOk
                                  << QStringList{net, net, name, pause, name} << QStringList{};
        QTest::newRow("new port, OK")
            << "cam"
            << "8080" << kMessageBoxOk << QStringList{net, net, port, pause, port}
            << QStringList{kPortQuestion};
        QTest::newRow("new port, Cancel")
            << "cam"
            << "8080" << kMessageBoxCancel << QStringList{} << QStringList{kPortQuestion};
        QTest::newRow("name and port")
            << "yard"
            << "81" << kMessageBoxOk << QStringList{net, net, name, pause, name, port, pause, port}
            << QStringList{kPortQuestion};
    }

    void nextSendsTheChangesOnBothChannels() {
        QFETCH(QString, name);
        QFETCH(QString, port);
        QFETCH(int, answer);
        QFETCH(QStringList, sends);
        QFETCH(QStringList, boxes);
        m_boxes->SetAnswer(answer);
        UserType(Control(1049), name);
        UserType(Control(1047), port);
        UserClick(FrameButton(kNext));
        QCOMPARE(Sends(), sends);
        QCOMPARE(BoxTexts(*m_boxes), boxes);
        QCOMPARE(OnSettingsPage(), sends.isEmpty());
        if (sends.isEmpty()) return;
        // Each command goes to the broadcast channel first, with the account of the fields.
        const std::vector<SentCommand>& sent = m_fake->commands;
        QCOMPARE(sent[0].channel, FakeSettingsServices::kBroadcast);
        QCOMPARE(sent[1].channel, FakeSettingsServices::kMulticast);
        QCOMPARE(sent[0].user, std::string("admin"));
        QCOMPARE(sent[0].password, std::string("ruvok"));
        const DeviceRecord& network = sent[0].network;
        QCOMPARE(FieldText(network.ip), std::string("10.77.0.11"));
        QCOMPARE(FieldText(network.mask), std::string("255.255.0.0"));
        QCOMPARE(FieldText(network.gateway), std::string());
        QCOMPARE(FieldText(network.mac), std::string("00:11:22:33:44:55"));
        QCOMPARE(network.dhcp, 0);
        QCOMPARE(network.opaque[15], uint8_t(0xAF));  // the camera's own bytes, handed back
        for (const SentCommand& command : sent) {
            if (command.kind == SetDeviceName) QCOMPARE(command.payload, name.toStdString());
            if (command.kind == SetPort) QCOMPARE(command.payload, port.toStdString());
        }
    }

    void aSharedIdIsSentToOnlyAfterTheUserConfirms() {
        // Two devices answered to the chosen camera's id on the device list page.
        m_frame->m_deviceMacs = {"00:11:22:33:44:55", "00:11:22:33:44:66"};
        m_boxes->SetAnswer(kMessageBoxCancel);
        UserClick(FrameButton(kNext));
        QCOMPARE(Sends(), QStringList{});
        QVERIFY(OnSettingsPage());
        QCOMPARE(BoxTexts(*m_boxes),
                 QStringList{"More than one device answers to this id: 00:11:22:33:44:55, "
                             "00:11:22:33:44:66\nThe settings reach every one of them. Send "
                             "them anyway?"});
        QCOMPARE(m_boxes->Boxes()[0].buttons, MessageBoxButtons::OkCancel);
        m_boxes->SetAnswer(kMessageBoxOk);
        UserClick(FrameButton(kNext));
        QCOMPARE(Sends(), (QStringList{"send 1", "send 1"}));
    }

    void entriesThatCannotBeSentKeepTheUserOnThePage_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("occupied");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("address answers an echo")
            << 1005 << "10.77.0.11" << true << QStringList{kOccupied};
        QTest::newRow("address not usable")
            << 1005 << "10.77.0.0" << false << QStringList{kOccupied};
        QTest::newRow("mask with a gap: no box") << 1006 << "255.0.255.0" << false << QStringList{};
        QTest::newRow("empty name") << 1049 << "" << false << QStringList{"Invalid device name!"};
        QTest::newRow("forbidden character")
            << 1049 << "cam&1" << false << QStringList{"Contains invalid characters[\\,=,\",&]"};
        QTest::newRow("name over 40 bytes")
            << 1049 << "一二三四五六七八九十一二三四" << false
            << QStringList{"The device name is too long (at most 40 bytes)."};
    }

    void entriesThatCannotBeSentKeepTheUserOnThePage() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(bool, occupied);
        QFETCH(QStringList, boxes);
        m_fake->addressOccupied = occupied;
        if (text == "10.77.0.0") m_fake->addressUsable = 0;
        UserType(Control(field), text);
        UserClick(FrameButton(kNext));
        QCOMPARE(BoxTexts(*m_boxes), boxes);
        QCOMPARE(Sends(), QStringList{});
        QVERIFY(OnSettingsPage());
        QCOMPARE(TextOf(field), text);  // the entry stays as typed
    }

    // A name of blanks is a name; an unchanged address and DHCP skip the address checks.
    void checksThatDoNotApply() {
        m_fake->addressOccupied = 1;
        UserType(Control(1005), "192.168.1.100");
        UserType(Control(1049), "   ");
        UserClick(FrameButton(kNext));
        QVERIFY(!OnSettingsPage());
        QCOMPARE(Sends(), (QStringList{"send 1", "send 1", "send 5", "pause 200", "send 5"}));

        cleanup();
        init();
        m_fake->addressOccupied = 1;
        UserClick(Control(1052));
        for (int id : {1005, 1006, 1007, 1047}) QVERIFY(!Control(id)->isEnabled());
        UserClick(FrameButton(kNext));
        QVERIFY(!OnSettingsPage());
        QCOMPARE(m_fake->commands[0].network.dhcp, 1);
        for (const std::string& line : m_fake->log) QVERIFY(line.rfind("usable", 0) != 0);
    }

    // Without echoes nothing tells a free address from a taken one: the page says so, and an
    // address that merely could not be checked does not stop the user.
    void withoutEchoesTheCheckIsNamedUncheckedAndDoesNotBlock() {
        m_fake->echoError = EchoError::kNoSocket;
        UserClick(FrameButton(kBack));
        UserClick(FrameButton(kNext));
        QVERIFY(TextOf(1014).contains("cannot send echo requests"));
        m_fake->addressOccupied = 1;
        UserClick(FrameButton(kNext));
        QCOMPARE(BoxTexts(*m_boxes), QStringList{});
        QVERIFY(!OnSettingsPage());

        // A user the system's ping group range leaves out is told so.
        cleanup();
        init();
        m_fake->echoError = EchoError::kNotInPingGroups;
        UserClick(FrameButton(kBack));
        UserClick(FrameButton(kNext));
        QVERIFY(TextOf(1014).contains("occupancy check is off"));
        QVERIFY(TextOf(1014).contains("ping_group_range"));
    }

    void oneChannelTakingACommandIsEnough() {
        m_fake->refusingChannel = FakeSettingsServices::kBroadcast;
        UserClick(FrameButton(kNext));
        QVERIFY(!OnSettingsPage());

        cleanup();
        init();
        m_fake->refuseAll = true;
        UserClick(FrameButton(kNext));
        QVERIFY(OnSettingsPage());
    }

    void repliesUpdateTheCameraAndShowOneBox_data() {
        QTest::addColumn<bool>("dhcp");
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("address");  // the frame's camera afterwards
        QTest::addColumn<int>("successes");
        QTest::addColumn<int>("failures");
        QTest::newRow("done on both channels") << false << QStringList{"200 OK", "200 OK"}
                                               << QStringList{kSucceeded} << "10.77.0.11" << 2 << 0;
        QTest::newRow("DHCP: the address the camera took")
            << true << QStringList{"200 OK"} << QStringList{kSucceeded} << "10.77.0.57" << 1 << 0;
        QTest::newRow("account refused") << false << QStringList{"401 Unauthorized"}
                                         << QStringList{kFailed} << "192.168.1.100" << 0 << 1;
        QTest::newRow("value refused") << false << QStringList{"400 Bad Request"}
                                       << QStringList{kFailed} << "192.168.1.100" << 0 << 1;
        QTest::newRow("both numbers: success") << false << QStringList{"401 then 200"}
                                               << QStringList{kSucceeded} << "10.77.0.11" << 1 << 0;
        QTest::newRow("nothing known")
            << false << QStringList{"302 Found", ""} << QStringList{} << "192.168.1.100" << 0 << 0;
    }

    void repliesUpdateTheCameraAndShowOneBox() {
        QFETCH(bool, dhcp);
        QFETCH(QStringList, replies);
        QFETCH(QStringList, boxes);
        QFETCH(QString, address);
        QFETCH(int, successes);
        QFETCH(int, failures);
        if (dhcp) UserClick(Control(1052));
        UserClick(FrameButton(kNext));
        QVERIFY(!OnSettingsPage());
        for (const QString& reply : replies)
            m_fake->Reply(FakeSettingsServices::kBroadcast, 200, qPrintable(reply), "10.77.0.57");
        m_fake->Reply(FakeSettingsServices::kMulticast, 0, "200 OK");  // code 0: not a reply
        QTest::qWait(50);
        QCOMPARE(BoxTexts(*m_boxes), boxes);
        QCOMPARE(QString::fromStdString(FieldText(m_frame->m_device.ip)), address);
        const std::string done = "SetResult 1 " + address.toStdString() + " 80 3";
        QCOMPARE(CountInLog(done), successes);
        QCOMPARE(CountInLog("SetResult 0 " + address.toStdString() + " 80 3"), failures);
    }

    // Every apply goes to the change log: the camera before, what was sent, and the outcome of
    // the first answer; never the password.
    void anApplyIsLoggedWithItsOutcome_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("outcome");
        QTest::newRow("done") << 200 << "200 OK" << int(ChangeOutcome::kDone);
        QTest::newRow("refused") << 401 << "401 Unauthorized" << int(ChangeOutcome::kRefused);
        QTest::newRow("rejected") << 400 << "400 Bad Request" << int(ChangeOutcome::kRejected);
        QTest::newRow("no answer") << 0 << "" << int(ChangeOutcome::kNoAnswer);
    }

    void anApplyIsLoggedWithItsOutcome() {
        QFETCH(int, code);
        QFETCH(QString, reply);
        QFETCH(int, outcome);
        UserType(Control(1042), "pw-Zq81x");
        UserType(Control(1047), "8080");
        UserClick(FrameButton(kNext));
        QVERIFY(!OnSettingsPage());
        if (code != 0) {
            m_fake->Reply(FakeSettingsServices::kBroadcast, code, qPrintable(reply));
            m_fake->Reply(FakeSettingsServices::kMulticast, code, qPrintable(reply));
            QTRY_COMPARE(m_boxes->Boxes().size(), size_t(2));  // the port question, the result
        }
        const std::vector<ChangeEntry> entries = ReadChangeLog(ChangeLogPath());
        QVERIFY(!entries.empty());
        const ChangeEntry& entry = entries.back();
        QCOMPARE(entry.from, std::string("wizard"));
        QCOMPARE(entry.commands, (std::vector<std::string>{"set-network", "set-port"}));
        QCOMPARE(entry.cameraId, std::string("CAM-0001"));
        QCOMPARE(entry.mac, std::string("00:11:22:33:44:55"));
        QCOMPARE(entry.before, (CameraSettings{.ip = "192.168.1.100",
                                               .mask = "255.255.255.0",
                                               .gateway = "192.168.1.1",
                                               .port = "80",
                                               .name = "cam",
                                               .dhcp = true}));
        QCOMPARE(entry.requested, (CameraSettings{.ip = "10.77.0.11",
                                                  .mask = "255.255.0.0",
                                                  .gateway = "",
                                                  .port = "8080",
                                                  .dhcp = false}));
        QCOMPARE(int(entry.outcome), outcome);
        // Where the completion page looks for a camera that does not answer.
        QCOMPARE(FieldText(m_frame->m_devicePrevious.ip), std::string("192.168.1.100"));

        std::ifstream file(ChangeLogPath(), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(file), {});
        QVERIFY(bytes.find("pw-Zq81x") == std::string::npos);
        QVERIFY(bytes.find("ruvok") == std::string::npos);
    }

    // A log that cannot be written is said once; the settings go out all the same.
    void aLogThatCannotBeWrittenIsSaidOnceAndStopsNothing() {
        const QByteArray state = qgetenv("XDG_STATE_HOME");
        const QString notAFolder = m_dir.filePath("not-a-folder");
        std::ofstream(notAFolder.toStdString()) << "x";
        qputenv("XDG_STATE_HOME", notAFolder.toUtf8());
        const auto restore = qScopeGuard([&state] { qputenv("XDG_STATE_HOME", state); });

        UserClick(FrameButton(kNext));
        QVERIFY(!OnSettingsPage());
        QCOMPARE(Sends(), (QStringList{"send 1", "send 1"}));
        QCOMPARE(m_boxes->Boxes().size(), size_t(1));
        QVERIFY(BoxTexts(*m_boxes)[0].startsWith("The change log could not be written"));
        QVERIFY(BoxTexts(*m_boxes)[0].contains("not-a-folder"));
        m_fake->Reply(FakeSettingsServices::kBroadcast, 200, "200 OK");
        QTRY_COMPARE(m_boxes->Boxes().size(), size_t(2));
        QCOMPARE(BoxTexts(*m_boxes)[1], QString(kSucceeded));

        UserClick(FrameButton(kBack));
        QVERIFY(OnSettingsPage());
        UserClick(FrameButton(kNext));
        QVERIFY(!OnSettingsPage());
        QCOMPARE(m_boxes->Boxes().size(), size_t(2));
    }

    // After a port change the completion page looks for the web server at its new port.
    void aNewPortReachesTheCompletionPage() {
        UserType(Control(1047), "8080");
        UserClick(FrameButton(kNext));
        m_fake->Reply(FakeSettingsServices::kBroadcast, 200, "200 OK");
        QTRY_COMPARE(CountInLog("SetResult 1 10.77.0.11 8080 3"), 1);
    }

    void repliesAfterTheEndAreDropped() {
        UserClick(FrameButton(kNext));
        m_page->OnDestroy();
        m_fake->Reply(FakeSettingsServices::kBroadcast, 200, "200 OK");
        QTest::qWait(50);
        QCOMPARE(BoxTexts(*m_boxes), QStringList{});
    }

    void wifiSettingsHandsTheCameraToTheFrameAfterConfirmation() {
        m_boxes->SetAnswer(kMessageBoxCancel);
        UserClick(Control(1053));
        QCOMPARE(CountInLog("ClearNetworkList 4"), 0);
        QVERIFY(OnSettingsPage());

        m_boxes->SetAnswer(kMessageBoxOk);
        UserType(Control(1041), "tech");
        UserType(Control(1042), "s3cret");
        UserClick(Control(1053));
        QCOMPARE(CountInLog("ClearNetworkList 4"), 1);
        QVERIFY(!OnSettingsPage());
        QCOMPARE(m_frame->m_strTargetAddress, std::string("192.168.1.100"));
        QCOMPARE(m_frame->m_strTargetPort, std::string("80"));
        QCOMPARE(m_frame->m_strTargetUser, std::string("tech"));
        QCOMPARE(m_frame->m_strTargetPassword, std::string("s3cret"));
        // Back from the WiFi page, the page shows the suggestion and the default account again.
        m_frame->ShowWifiPage(false);
        QCOMPARE(TextOf(1041), QString("admin"));
    }

    // What was entered at the last apply, refused or not, is proposed the next time, with a
    // fresh address; without a suggestion the page goes on with its fields alone.
    void theSuggestionRecordKeepsWhatWasEntered() {
        m_fake->addressOccupied = 1;
        UserType(Control(1006), "255.255.255.0");
        UserType(Control(1007), "10.77.0.1");
        UserClick(FrameButton(kNext));
        QVERIFY(OnSettingsPage());
        UserClick(FrameButton(kBack));
        UserClick(FrameButton(kNext));
        QCOMPARE(TextOf(1006), QString("255.255.255.0"));
        QCOMPARE(TextOf(1007), QString("10.77.0.1"));

        cleanup();
        m_fake = std::make_unique<FakeSettingsServices>();
        m_fake->handOutSuggestion = false;
        m_boxes = std::make_unique<MessageBoxRecorder>();
        OpenSettingsPage();
        QCOMPARE(TextOf(1005), QString());
        QCOMPARE(TextOf(1041), QString());
        QCOMPARE(TextOf(1034), QString("Static"));
        for (auto [id, text] : {std::pair{1005, "10.77.0.12"},
                                {1006, "255.255.0.0"},
                                {1041, "admin"},
                                {1042, "ruvok"}})
            UserType(Control(id), text);
        UserClick(FrameButton(kNext));
        QVERIFY(!OnSettingsPage());
        QCOMPARE(m_fake->commands[0].payload, std::string("10.77.0.12"));
    }
};

QTEST_MAIN(SettingsPageTest)
#include "settings_page_test.moc"
