// The network settings page inside the real frame, driven as a user drives it: clicks and keys
// go to the frame's window. The search library and the network service are fakes, so nothing
// is sent anywhere.
#include <QAbstractButton>
#include <QScopeGuard>
#include <QtTest>

#include <fstream>

#include "base/change_log.h"
#include "tests/configure/settings_page_fixture.h"

namespace {

// The box texts the rows expect. kOccupied names init()'s suggested address, 10.77.0.11.
const char* const kOccupied =
    "IP address: another device already answers at 10.77.0.11. Choose a free address.";
const char* const kSucceeded = "The equipment has been modified successfully!";
const char* const kRefused =
    "Failed to modify device address!\nThe camera refused the user name or password: nothing "
    "was changed.";
const char* const kNoReply =
    "The camera did not reply in time: nothing is known to have changed. A search will show "
    "where it is now.";

// The camera chosen by default: DHCP on, port 80, name cam, and sixteen opaque bytes 0xA0 to 0xAF.
// The send test checks that the last of them, 0xAF, comes back in the network command.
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

// The boxes shown, but for the confirmations of what Next writes (Confirmations()).
QStringList BoxTexts(const MessageBoxRecorder& boxes) {
    QStringList texts;
    for (const MessageBoxRequest& box : boxes.Boxes()) {
        if (box.text.rfind(kConfirmation, 0) == 0) continue;
        texts << QString::fromStdString(box.text);
        // A box with a caption other than Installation Wizard, or with an owner, adds the line
        // "(caption or owner)", so any such box makes a comparison of texts fail.
        if (box.caption != "Installation Wizard" || box.owner) texts << "(caption or owner)";
    }
    return texts;
}

}  // namespace

class SettingsPageTest : public QObject, private SettingsPageFixture {
    Q_OBJECT

    bool OnSettingsPage() { return m_page->isVisible(); }
    // What the page sent and waited, in order.
    QStringList Sends() {
        QStringList sends;
        // Only lines beginning with send or pause are kept. The rows below use "send 1" for the
        // network, "send 2" for the port and "send 5" for the name.
        for (const std::string& line : m_fake->log)
            if (line.rfind("send", 0) == 0 || line.rfind("pause", 0) == 0)
                sends << QString::fromStdString(line);
        return sends;
    }
    // The counterpart of BoxTexts(): only boxes whose text begins with kConfirmation.
    QStringList Confirmations() {
        QStringList texts;
        for (const MessageBoxRequest& box : m_boxes->Boxes())
            if (box.text.rfind(kConfirmation, 0) == 0) texts << QString::fromStdString(box.text);
        return texts;
    }
    // Counts exact matches in m_log, the frame's call log.
    int CountInLog(const std::string& entry) {
        return static_cast<int>(std::count(m_log.begin(), m_log.end(), entry));
    }

    // A fresh frame on the settings page with `camera` chosen.
    void OpenSettingsPage(const DeviceRecord& camera = Camera()) {
        // Cleared on every open, so a test that reopens the page after cleanup() sees only the new
        // frame's calls.
        m_log.clear();
        MakeFrame();
        // The device list page gets both of m_fake's channels, and the frame's SetChannel is
        // called with 1 for the broadcast channel and 0 for the multicast one. The send test then
        // finds the network command on both, broadcast first.
        auto* list = dynamic_cast<IDeviceListPage*>(m_frame->Page(kDeviceListPage));
        list->m_hBroadcastChannel = FakeSettingsServices::kBroadcast;
        list->m_hMulticastChannel = FakeSettingsServices::kMulticast;
        m_frame->SetChannel(FakeSettingsServices::kBroadcast, 1);
        m_frame->SetChannel(FakeSettingsServices::kMulticast, 0);
        m_frame->m_device = camera;
        ShowSettingsPage();
    }

private slots:
    void initTestCase() { UseTestFolder(); }

    // The suggestion sets no gateway, so 1007 starts empty.
    void init() {
        m_fake = std::make_unique<FakeSettingsServices>();
        CopyToField(m_fake->suggestion.ip, "10.77.0.11");
        CopyToField(m_fake->suggestion.mask, "255.255.0.0");
        m_boxes = std::make_unique<MessageBoxRecorder>();
        OpenSettingsPage();
    }

    // The frame goes first, while the recorder and the services handed to its page still exist.
    void cleanup() {
        m_frame.reset();
        m_boxes.reset();
        m_fake.reset();
    }

    void showingFillsTheCurrentAndTheSuggestedSettings() {
        // Controls 1002 to 1013 show Camera(), and 1049 and 1047 start with its name and port.
        // Controls 1005 to 1007 show the suggestion, and the account starts as admin with password
        // ruvok.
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
        // The hint above the buttons says that Next writes to the camera.
        QVERIFY(TextOf(1024).contains("writes these settings to the camera"));
        // The page registered its reply handler on both channels; a reply without an apply
        // says nothing.
        m_fake->Reply(FakeSettingsServices::kMulticast, 200, "200 OK");
        // The short wait lets any queued reply handling run before the boxes are counted.
        QTest::qWait(50);
        QCOMPARE(m_boxes->Boxes().size(), size_t(0));
        // After Next the page applies, and the same multicast reply now brings the success box.
        UserClick(FrameButton(kNext));
        m_fake->Reply(FakeSettingsServices::kMulticast, 200, "200 OK");
        QTRY_COMPARE(BoxTexts(*m_boxes), QStringList{kSucceeded});
    }

    // Each row types a name and a port, answers the confirmation, and lists the sends expected and
    // the lines the confirmation must hold. The network command goes out twice, once per channel.
    // A changed name or port adds its own command, a 200 pause, and that command again.
    void nextSendsTheChangesOnBothChannels_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("sends");
        QTest::addColumn<QStringList>("summary");  // the confirmation's lines of changes
        const QString net = "send 1", name = "send 5", port = "send 2", pause = "pause 200";
        const QString address = "IP address: 192.168.1.100 -> 10.77.0.11";
        QTest::newRow("nothing but the network") << "cam"
                                                 << "80" << kMessageBoxOk << QStringList{net, net}
                                                 << QStringList{address, "DHCP: on -> off"};
        // Five characters of three UTF-8 bytes each make 15 bytes, inside the 40-byte limit.
        QTest::newRow("new name") << "客厅摄像机"
                                  << "80" << kMessageBoxOk
                                  << QStringList{net, net, name, pause, name}
                                  << QStringList{address, "Name: cam -> 客厅摄像机"};
        QTest::newRow("new port, OK")
            << "cam"
            << "8080" << kMessageBoxOk << QStringList{net, net, port, pause, port}
            << QStringList{address, "Port: 80 -> 8080"};
        QTest::newRow("new port, Cancel")
            << "cam"
            << "8080" << kMessageBoxCancel << QStringList{} << QStringList{"Port: 80 -> 8080"};
        // The port typed as 081 is shown as 81 and sent as 81, since the payload is compared with
        // std::to_string(port.toInt()).
        QTest::newRow("name and port, the port as sent")
            << "yard"
            << "081" << kMessageBoxOk << QStringList{net, net, name, pause, name, port, pause, port}
            << QStringList{"Name: cam -> yard", "Port: 80 -> 81"};
    }

    void nextSendsTheChangesOnBothChannels() {
        QFETCH(QString, name);
        QFETCH(QString, port);
        QFETCH(int, answer);
        QFETCH(QStringList, sends);
        QFETCH(QStringList, summary);
        m_boxes->SetAnswer(answer);
        UserType(Control(1049), name);
        UserType(Control(1047), port);
        UserClick(FrameButton(kNext));
        QCOMPARE(Sends(), sends);
        QCOMPARE(BoxTexts(*m_boxes), QStringList{});
        // One confirmation: the camera, what changes, that it may restart; Cancel sends nothing.
        QCOMPARE(Confirmations().size(), 1);
        const QString confirmation = Confirmations()[0];
        QVERIFY(confirmation.contains("Camera: cam (id CAM-0001)"));
        for (const QString& line : summary)
            QVERIFY2(confirmation.contains(line + "\n"), qPrintable(confirmation));
        QVERIFY(confirmation.endsWith("The camera may restart and be out of reach for a while."));
        // Boxes()[0] is the confirmation, because no other box was raised.
        QCOMPARE(m_boxes->Boxes()[0].buttons, MessageBoxButtons::OkCancel);
        // The page is left exactly when something was sent; Cancel keeps the user on it.
        QCOMPARE(OnSettingsPage(), sends.isEmpty());
        if (sends.isEmpty()) return;
        // Each command goes to the broadcast channel first, with the account of the fields.
        const std::vector<SentCommand>& sent = m_fake->commands;
        // The first two commands carry the network: the account from 1041 and 1042, the suggested
        // address and mask, an empty gateway, the camera's MAC, and dhcp 0.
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
        // The name is sent as typed, and the port as its number.
        for (const SentCommand& command : sent) {
            if (command.kind == SetDeviceName) QCOMPARE(command.payload, name.toStdString());
            if (command.kind == SetPort) QCOMPARE(command.payload, std::to_string(port.toInt()));
        }
    }

    // With Cancel, the question about the shared id stops everything: nothing is sent and the page
    // stays. With OK, the network command goes out on both channels.
    void aSharedIdIsSentToOnlyAfterTheUserConfirms() {
        // Two devices answered to the chosen camera's id on the device list page.
        m_frame->m_deviceMacs = {"00:11:22:33:44:55", "00:11:22:33:44:66"};
        m_boxes->SetAnswer(kMessageBoxCancel);
        UserClick(FrameButton(kNext));
        QCOMPARE(Sends(), QStringList{});
        QVERIFY(OnSettingsPage());
        QCOMPARE(BoxTexts(*m_boxes).mid(0, 1),
                 QStringList{"More than one device answers to this id: 00:11:22:33:44:55, "
                             "00:11:22:33:44:66\nThe settings reach every one of them. Send "
                             "them anyway?"});
        // The first box is the shared-id question, with OK and Cancel.
        QCOMPARE(m_boxes->Boxes()[0].buttons, MessageBoxButtons::OkCancel);
        m_boxes->SetAnswer(kMessageBoxOk);
        UserClick(FrameButton(kNext));
        QCOMPARE(Sends(), (QStringList{"send 1", "send 1"}));
    }

    // Each row types one entry, says whether the echo finds the address taken, and gives the box
    // expected. For the address, mask, gateway and port rows the field is marked and gets the
    // cursor; a bad name only raises its box.
    void entriesThatCannotBeSentKeepTheUserOnThePage_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("occupied");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("marked");  // the field is marked and has the cursor
        QTest::newRow("address answers an echo")
            << 1005 << "10.77.0.11" << true << QStringList{kOccupied} << true;
        QTest::newRow("address the network service refuses")
            << 1005 << "10.77.1.0" << false
            << QStringList{"IP address: 10.77.1.0 is not an address a camera can take in this "
                           "subnet."}
            << true;
        QTest::newRow("address out of range, as typed")
            << 1005 << "10.77.0.300" << false
            << QStringList{"IP address: enter four numbers from 0 to 255 separated by dots."}
            << true;
        QTest::newRow("mask with a gap")
            << 1006 << "255.0.255.0" << false
            << QStringList{"Subnet mask: enter a subnet mask whose one bits are contiguous from "
                           "the left, such as 255.255.255.0."}
            << true;
        QTest::newRow("gateway outside the subnet")
            << 1007 << "10.78.0.1" << false
            << QStringList{"Gateway: leave it empty or enter another address inside the new "
                           "subnet."}
            << true;
        QTest::newRow("port out of range")
            << 1047 << "99999" << false << QStringList{"Port: enter a number from 1 to 65535."}
            << true;
        QTest::newRow("empty name")
            << 1049 << "" << false << QStringList{"Invalid device name!"} << false;
        QTest::newRow("forbidden character")
            << 1049 << "cam&1" << false << QStringList{"Contains invalid characters[\\,=,\",&]"}
            << false;
        QTest::newRow("name over 40 bytes")
            << 1049 << "一二三四五六七八九十一二三四" << false
            << QStringList{"The device name is too long (at most 40 bytes)."} << false;
    }

    void entriesThatCannotBeSentKeepTheUserOnThePage() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(bool, occupied);
        QFETCH(QStringList, boxes);
        QFETCH(bool, marked);
        m_fake->addressOccupied = occupied;
        // Only the refused-address row makes the network service call the address unusable.
        if (text == "10.77.1.0") m_fake->addressUsable = 0;
        UserType(Control(field), text);
        UserClick(FrameButton(kNext));
        QCOMPARE(BoxTexts(*m_boxes), boxes);
        QCOMPARE(Confirmations(), QStringList{});
        QCOMPARE(Sends(), QStringList{});
        QVERIFY(OnSettingsPage());
        QCOMPARE(TextOf(field), text);  // the entry stays as typed
        // Focus and a non-empty style sheet come together, and only for marked rows.
        QCOMPARE(Control(field)->hasFocus(), marked);
        QCOMPARE(!Control(field)->styleSheet().isEmpty(), marked);
        if (marked) {
            UserType(Control(field), "1");  // the mark goes once the entry is edited
            QVERIFY(Control(field)->styleSheet().isEmpty());
        }
    }

    // A name of blanks is a name; an unchanged address and DHCP skip the address checks.
    void checksThatDoNotApply() {
        // Although the echo says the address is taken, retyping the camera's own address goes
        // through, and a name of three blanks is sent with the name command.
        m_fake->addressOccupied = 1;
        UserType(Control(1005), "192.168.1.100");
        UserType(Control(1049), "   ");
        UserClick(FrameButton(kNext));
        QVERIFY(!OnSettingsPage());
        QCOMPARE(Sends(), (QStringList{"send 1", "send 1", "send 5", "pause 200", "send 5"}));

        // cleanup() then init() open a fresh page in the middle of the test.
        cleanup();
        init();
        m_fake->addressOccupied = 1;
        // 1052 turns DHCP on for the new settings. That disables the address, mask, gateway and
        // port fields, the network command carries dhcp 1, and no line beginning with usable is
        // logged.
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
        // Back then Next shows the page again with echoError already set, and 1014 then says why
        // no echo check is made.
        m_fake->echoError = EchoError::kNoSocket;
        UserClick(FrameButton(kBack));
        UserClick(FrameButton(kNext));
        QVERIFY(TextOf(1014).contains("cannot send echo requests"));
        // An address that would count as taken does not stop Next while echoes cannot be sent.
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
        // A refusal on the broadcast channel alone still lets the page move on; refusal on both
        // channels keeps it.
        m_fake->refusingChannel = FakeSettingsServices::kBroadcast;
        UserClick(FrameButton(kNext));
        QVERIFY(!OnSettingsPage());

        cleanup();
        init();
        m_fake->refuseAll = true;
        UserClick(FrameButton(kNext));
        QVERIFY(OnSettingsPage());
    }

    // The replies to an apply, each "CODE" (a 200 shows what was sent) or "200 early" (a 200
    // whose record shows nothing taken yet), and the one verdict they make: its box, the
    // frame's camera afterwards, and what the completion page was told (after "waiting").
    void repliesMakeOneVerdictWithItsReason_data() {
        // address is the frame's camera address afterwards, and completion the SetResult lines. As
        // the rows pair them with their boxes, the second number is 1 with success, 2 with
        // refused, 3 with rejected and 4 with no reply.
        QTest::addColumn<bool>("dhcp");
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("completion");
        const QString waiting = "SetResult 0 10.77.0.11 80 3";
        QTest::newRow("done on both channels")
            << false << QStringList{"200", "200"} << QStringList{kSucceeded} << "10.77.0.11"
            << QStringList{waiting, "SetResult 1 10.77.0.11 80 3"};
        QTest::newRow("DHCP: the address the camera took")
            << true << QStringList{"200"} << QStringList{kSucceeded} << "10.77.0.57"
            << QStringList{waiting, "SetResult 1 10.77.0.57 80 3"};
        QTest::newRow("account refused")
            << false << QStringList{"401", "401"} << QStringList{kRefused} << "192.168.1.100"
            << QStringList{waiting, "SetResult 2 10.77.0.11 80 3"};
        QTest::newRow("value refused, with what was not taken")
            << false << QStringList{"400"}
            << QStringList{"Failed to modify device address!\nThe camera refused the new "
                           "settings: 400 Bad Request; not taken: IP address, Subnet mask"}
            << "192.168.1.100" << QStringList{waiting, "SetResult 3 10.77.0.11 80 3"};
        // A 401 followed by a 200 gives both boxes in that order, and the camera ends at the new
        // address.
        QTest::newRow("a proven success after a refusal")
            << false << QStringList{"401", "200"} << QStringList{kRefused, kSucceeded}
            << "10.77.0.11"
            << QStringList{waiting, "SetResult 2 10.77.0.11 80 3", "SetResult 1 10.77.0.11 80 3"};
        // A 200 whose record shows nothing taken is not a success: it ends as no reply.
        QTest::newRow("a 200 that shows nothing taken, then silence")
            << false << QStringList{"200 early"} << QStringList{kNoReply} << "192.168.1.100"
            << QStringList{waiting, "SetResult 4 10.77.0.11 80 3"};
        QTest::newRow("no reply at all")
            << false << QStringList{} << QStringList{kNoReply} << "192.168.1.100"
            << QStringList{waiting, "SetResult 4 10.77.0.11 80 3"};
    }

    void repliesMakeOneVerdictWithItsReason() {
        QFETCH(bool, dhcp);
        QFETCH(QStringList, replies);
        QFETCH(QStringList, boxes);
        QFETCH(QString, address);
        QFETCH(QStringList, completion);
        // 1052 turns DHCP on for the new settings before Next.
        if (dhcp) UserClick(Control(1052));
        UserClick(FrameButton(kNext));
        QVERIFY(!OnSettingsPage());
        const char* const texts[] = {"200 OK", "401 Unauthorized", "400 Bad Request"};
        for (const QString& reply : replies) {
            const int code = reply.left(3).toInt();
            const char* text = code == 200 ? texts[0] : code == 401 ? texts[1] : texts[2];
            m_fake->Reply(FakeSettingsServices::kBroadcast, code, text, "10.77.0.57",
                          !reply.endsWith("early"));
        }
        m_fake->Reply(FakeSettingsServices::kMulticast, 0, "200 OK");  // code 0: not a reply
        // The wait is bounded: without a decisive reply it ends in "no reply".
        QTRY_COMPARE_WITH_TIMEOUT(BoxTexts(*m_boxes), boxes, 3000);
        // Waiting past the reply window shows that no second verdict comes late.
        QTest::qWait(m_fake->replyWaitMs + 100);
        QCOMPARE(BoxTexts(*m_boxes), boxes);  // one verdict, said once
        QCOMPARE(QString::fromStdString(FieldText(m_frame->m_device.ip)), address);
        QStringList told;
        for (const std::string& line : m_log)
            if (line.rfind("SetResult", 0) == 0) told << QString::fromStdString(line);
        QCOMPARE(told, completion);
    }

    // Every apply goes to the change log: the camera before, what was sent, and the outcome of
    // the first answer; never the password.
    void anApplyIsLoggedWithItsOutcome_data() {
        // A code of 0 sends no reply, so the apply ends when its wait runs out.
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
        // A password other than init()'s is typed; neither it nor ruvok may appear in the log
        // file.
        UserType(Control(1042), "pw-Zq81x");
        UserType(Control(1047), "8080");
        UserClick(FrameButton(kNext));
        QVERIFY(!OnSettingsPage());
        if (code != 0) {
            m_fake->Reply(FakeSettingsServices::kBroadcast, code, qPrintable(reply));
            m_fake->Reply(FakeSettingsServices::kMulticast, code, qPrintable(reply));
        }
        QTRY_COMPARE(BoxTexts(*m_boxes).size(), 1);  // the result, or no reply in time
        const std::vector<ChangeEntry> entries = ReadChangeLog(ChangeLogPath());
        QVERIFY(!entries.empty());
        const ChangeEntry& entry = entries.back();
        QCOMPARE(entry.from, std::string("wizard"));
        // Only the network and port commands are listed; no set-name, since the name stayed cam.
        QCOMPARE(entry.commands, (std::vector<std::string>{"set-network", "set-port"}));
        QCOMPARE(entry.cameraId, std::string("CAM-0001"));
        QCOMPARE(entry.mac, std::string("00:11:22:33:44:55"));
        // before is Camera(); requested is the suggestion with port 8080, DHCP off and no name
        // given.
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

        // The whole file is read as bytes, so a password anywhere in it, in any entry, fails the
        // test.
        std::ifstream file(ChangeLogPath(), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(file), {});
        QVERIFY(bytes.find("pw-Zq81x") == std::string::npos);
        QVERIFY(bytes.find("ruvok") == std::string::npos);
    }

    // A log that cannot be written is said once; the settings go out all the same.
    void aLogThatCannotBeWrittenIsSaidOnceAndStopsNothing() {
        // XDG_STATE_HOME is pointed at a plain file, so the change log cannot be written under it.
        // The scope guard puts the old value back even when a check returns early.
        const QByteArray state = qgetenv("XDG_STATE_HOME");
        const QString notAFolder = m_dir.filePath("not-a-folder");
        std::ofstream(notAFolder.toStdString()) << "x";
        qputenv("XDG_STATE_HOME", notAFolder.toUtf8());
        const auto restore = qScopeGuard([&state] { qputenv("XDG_STATE_HOME", state); });

        UserClick(FrameButton(kNext));
        QVERIFY(!OnSettingsPage());
        // The network command still goes out on both channels. So far the only box is the one
        // about the log, and it names the path.
        QCOMPARE(Sends(), (QStringList{"send 1", "send 1"}));
        QCOMPARE(BoxTexts(*m_boxes).size(), 1);
        QVERIFY(BoxTexts(*m_boxes)[0].startsWith("The change log could not be written"));
        QVERIFY(BoxTexts(*m_boxes)[0].contains("not-a-folder"));
        m_fake->Reply(FakeSettingsServices::kBroadcast, 200, "200 OK");
        // The success box follows as the second.
        QTRY_COMPARE(BoxTexts(*m_boxes).size(), 2);
        QCOMPARE(BoxTexts(*m_boxes)[1], QString(kSucceeded));

        // Right after a second apply, before any reply, the count is still 2: the unwritable log
        // is not said again.
        UserClick(FrameButton(kBack));
        QVERIFY(OnSettingsPage());
        UserClick(FrameButton(kNext));
        QVERIFY(!OnSettingsPage());
        QCOMPARE(BoxTexts(*m_boxes).size(), 2);
    }

    // After a port change the completion page looks for the web server at its new port.
    void aNewPortReachesTheCompletionPage() {
        // After a 200, the completion page's SetResult line carries port 8080.
        UserType(Control(1047), "8080");
        UserClick(FrameButton(kNext));
        m_fake->Reply(FakeSettingsServices::kBroadcast, 200, "200 OK");
        QTRY_COMPARE(CountInLog("SetResult 1 10.77.0.11 8080 3"), 1);
    }

    void repliesAfterTheEndAreDropped() {
        UserClick(FrameButton(kNext));
        // OnDestroy() is called directly to end the page; a reply after it raises no box.
        m_page->OnDestroy();
        m_fake->Reply(FakeSettingsServices::kBroadcast, 200, "200 OK");
        QTest::qWait(50);
        QCOMPARE(BoxTexts(*m_boxes), QStringList{});
    }

    void wifiSettingsHandsTheCameraToTheFrameAfterConfirmation() {
        // Cancel on the WiFi question leaves the page up and logs no ClearNetworkList 4.
        m_boxes->SetAnswer(kMessageBoxCancel);
        UserClick(Control(1053));
        QCOMPARE(CountInLog("ClearNetworkList 4"), 0);
        QVERIFY(OnSettingsPage());

        m_boxes->SetAnswer(kMessageBoxOk);
        // After OK, the frame gets the camera's current address and port with the account typed
        // into 1041 and 1042, and ClearNetworkList 4 is logged once.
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
        // A taken address stops Next, yet the mask and gateway typed are proposed again after Back
        // and Next.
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
        // New services that hand out no suggestion, opened without going through init().
        m_fake = std::make_unique<FakeSettingsServices>();
        m_fake->handOutSuggestion = false;
        m_boxes = std::make_unique<MessageBoxRecorder>();
        OpenSettingsPage();
        // Without a suggestion, the address and user are empty and 1034 reads Static. Typed fields
        // alone still make an apply.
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
        // The first command's payload is the typed address.
        QCOMPARE(m_fake->commands[0].payload, std::string("10.77.0.12"));
    }
};

QTEST_MAIN(SettingsPageTest)
#include "settings_page_test.moc"
