// The WiFi page with the program's own CGI client against camsim's web side in a lab (started
// by lab_wifi_page.sh, which lists the cameras): driven through the frame's window as a user
// drives it, and the camera asked afterwards.
#include <QTemporaryDir>

#include "base/settings.h"
#include "configure/wifi_page_services.h"
#include "tests/configure/wifi_page_harness.h"

using namespace wifi_ids;

namespace {

const char* const kSurveyCamera = "10.77.3.1";
const char* const kUnusedAddress = "10.77.250.250";

// The camera's wireless settings, read with its account.
WirelessAttr CameraWifi(const char* ip) {
    WirelessAttr attr{};
    CCgiClient client;
    [&] { QCOMPARE(client.GetWirelessAttr(ip, 80, "admin", "ruvok", 1000, &attr), 0); }();
    return attr;
}

}  // namespace

class LabWifiPageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    WifiPageHarness m_ui;

private slots:
    void initTestCase() { g_strModuleDir = m_dir.path().toStdString(); }
    void cleanup() { m_ui.Close(); }

    // Read, survey, a network picked, the check and Apply, on a camera that asks for Digest.
    void surveyCheckAndApply() {
        m_ui.Open(kSurveyCamera, "80", SystemWifiPageServices());
        m_ui.Search();
        QCOMPARE(m_ui.TextOf(kStatus), "Search completed");
        QCOMPARE(m_ui.Column(1), QStringList({"Office", "Lobby", "Attic"}));
        QCOMPARE(m_ui.Column(0), QStringList({"2", "3", "1"}));
        QCOMPARE(m_ui.Combo(kEnable)->currentText(), "Disable");
        m_ui.ClickRow(0);
        QCOMPARE(m_ui.TextOf(kSsid), "Office");
        QCOMPARE(m_ui.Combo(kAuth)->currentText(), "WPA2-PSK");
        QCOMPARE(m_ui.Combo(kEnc)->currentText(), "AES");
        QCOMPARE(m_ui.Combo(kEnable)->currentText(), "Enable");  // a network picked is used
        UserType(m_ui.Control(kKey), "k&y #%=1");
        QCOMPARE(m_ui.Check(),
                 "Wifi setting success\nNothing is saved on the camera until you press Apply.");
        UserClick(m_ui.Control(kApply));
        QCOMPARE(m_ui.BoxTexts().last(), "Setting success");

        const WirelessAttr wifi = CameraWifi(kSurveyCamera);
        QCOMPARE(wifi.wf_ssid, "Office");
        QCOMPARE(wifi.wf_key, "k&y #%=1");
        QCOMPARE(wifi.wf_auth, 3);
        QCOMPARE(wifi.wf_enc, 1);
        QCOMPARE(wifi.wf_mode, 0);
        QCOMPARE(wifi.wf_enable, 1);
        // Read again, the page shows what the camera now holds.
        m_ui.Search();
        QCOMPARE(m_ui.TextOf(kSsid), "Office");
        QCOMPARE(m_ui.Combo(kEnable)->currentText(), "Enable");
    }

    void checkOutcomes_data() {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("message");
        QTest::newRow("test fails") << "10.77.3.2"
                                    << "Wifi setting falure\nThe camera answered with an error.";
        QTest::newRow("check refused") << "10.77.3.3"
                                       << "Wifi setting falure\nThe camera answered with an error.";
        QTest::newRow("on WiFi") << "10.77.3.4"
                                 << "Device's work mode is wifi,can't check wifi";
        QTest::newRow("nobody there") << kUnusedAddress
                                      << "Get Network attribute failure\nThe camera does not "
                                         "answer at its address. Give it an address in the PC's "
                                         "subnet first (on the network settings page).";
    }

    void checkOutcomes() {
        QFETCH(QString, ip);
        QFETCH(QString, message);
        m_ui.Open(ip.toStdString(), "80", SystemWifiPageServices());
        m_ui.Choose(kEnable, 1);
        UserType(m_ui.Control(kSsid), "Home");
        UserType(m_ui.Control(kKey), "k3y");
        m_ui.Choose(kAuth, 3);
        m_ui.Choose(kEnc, 1);
        QCOMPARE(m_ui.Check(), message);
        QVERIFY(m_ui.Control(kSsid)->isEnabled() && m_ui.Control(kApply)->isEnabled());
    }

    // A wrong password: nothing is read, Apply fails, the camera keeps its settings.
    void wrongAccount() {
        const WirelessAttr before = CameraWifi(kSurveyCamera);
        m_ui.Open(kSurveyCamera, "80", SystemWifiPageServices(), "not-the-password");
        const QString refused = "The camera refused the user name or password.";
        QCOMPARE(m_ui.TextOf(kStatus), refused);
        m_ui.Search();
        QCOMPARE(m_ui.TextOf(kStatus), refused);
        QCOMPARE(m_ui.List()->GetItemCount(), 0);
        UserType(m_ui.Control(kSsid), "Intruder");
        UserClick(m_ui.Control(kApply));
        QCOMPARE(m_ui.BoxTexts().last(), "Setting failure\n" + refused);
        QCOMPARE(CameraWifi(kSurveyCamera).wf_ssid, before.wf_ssid);
    }
};

QTEST_MAIN(LabWifiPageTest)
#include "lab_wifi_page_test.moc"
