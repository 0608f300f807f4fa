// The WiFi page inside the real frame, reached as a user reaches it (the settings page's
// "WIFI Settings" and its confirmation) and driven through the frame's window. The camera's CGI
// commands are fakes, so nothing is sent anywhere.
#include <QTemporaryDir>

#include "base/settings.h"
#include "tests/configure/fake_wifi_services.h"
#include "tests/configure/wifi_page_harness.h"

using namespace wifi_ids;

namespace {

// Builds the WiFi settings the fake camera returns on a read, with only the on/off flag varying.
// The tests expect wf_auth, wf_enc and wf_mode to show as combo indexes. For example, wf_auth 3
// selects item 3 of the four security choices, and wf_enable 1 selects "Enable".
WirelessAttr Wireless(int enable) {
    WirelessAttr attr{};
    std::strcpy(attr.wf_ssid, "Home");
    std::strcpy(attr.wf_key, "secret-key");
    attr.wf_auth = 3;
    attr.wf_enc = 1;
    attr.wf_mode = 0;
    attr.wf_enable = enable;
    return attr;
}

// The status line expected after a settings read succeeds. It is checked both on first entry and
// after re-entering the page, so an older message must never remain.
const char* const kRead =
    "These are the camera's WiFi settings. Search WIFI lists the networks it sees.";

}  // namespace

// Each test starts from init() with a fresh fake camera and the WiFi page already open, its
// settings read once. cleanup() tears the frame down before the fake.
class WifiPageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owned here; its Services() were handed to the page in init(). cleanup() closes the frame
    // first and only then resets this.
    std::unique_ptr<FakeWifiServices> m_fake;
    WifiPageHarness m_ui;
    // Copied from the harness in init(); the page belongs to the frame, so it is only meaningful
    // while the frame exists.
    DlgWIFISettings* m_page = nullptr;

    // Forwarders to the harness, so that the test bodies read the same as the harness's own
    // helpers.
    QWidget* Control(int id) { return m_ui.Control(id); }
    QComboBox* Combo(int id) { return m_ui.Combo(id); }
    CMyListCtrl* List() { return m_ui.List(); }
    QString TextOf(int id) { return m_ui.TextOf(id); }
    QStringList BoxTexts() { return m_ui.BoxTexts(); }
    QStringList Column(int column) { return m_ui.Column(column); }
    void Choose(int id, int index) { m_ui.Choose(id, index); }
    void Search() { m_ui.Search(); }
    // True only when all five edit fields (SSID, security, key, mode and encryption) are enabled.
    bool EditFieldsEnabled() {
        for (int id : {kSsid, kAuth, kKey, kMode, kEnc})
            if (!Control(id)->isEnabled()) return false;
        return true;
    }
    // Not the negation of EditFieldsEnabled: it is true only when all five fields are disabled. A
    // mixed state makes both helpers false, so a partly opened form fails either check.
    bool EditFieldsDisabled() {
        for (int id : {kSsid, kAuth, kKey, kMode, kEnc})
            if (Control(id)->isEnabled()) return false;
        return true;
    }

private slots:
    // Points the global module directory at a temporary directory, which QTemporaryDir removes
    // when the test object is destroyed.
    void initTestCase() { g_strModuleDir = m_dir.path().toStdString(); }

    // The camera reports WiFi on for every test unless a test changes this. The page opened here
    // has already read the settings once, which is why later call counts start at one.
    void init() {
        m_fake = std::make_unique<FakeWifiServices>();
        m_fake->wirelessAttr = Wireless(1);
        m_ui.Open("10.77.1.1", "8080", m_fake->Services());
        m_page = m_ui.page;
        // While the WiFi page shows, the frame's own buttons are hidden.
        // returnCancelsARunningSearch checks that they come back after Return.
        for (int id : kFrameButtons)
            QVERIFY(!ControlById(m_ui.frame->ClientArea(), id)->isVisible());
    }

    // The order matters: the frame and its page go first, then the message box recorder, and only
    // after both the fake whose services the page was given.
    void cleanup() {
        m_ui.Close();
        m_fake.reset();
    }

    // The four lists of choices are checked item by item in the order of ids. Then the entry state
    // is checked: the settings read shown on the page, exactly one call sent, and the six list
    // column widths.
    void startsWithItsChoicesAndColumns() {
        const QStringList choices[] = {{"Disable", "Enable"},
                                       {"None", "WEP", "WPA-PSK", "WPA2-PSK"},
                                       {"TKIP", "AES"},
                                       {"Infrustructure", "Point To Point"}};
        // Runs in parallel with choices: ids[i] is the combo that must list choices[i].
        const int ids[] = {kEnable, kAuth, kEnc, kMode};
        for (int i = 0; i < 4; ++i) {
            QStringList items;
            for (int item = 0; item < Combo(ids[i])->count(); ++item)
                items << Combo(ids[i])->itemText(item);
            QCOMPARE(items, choices[i]);
        }
        // On entry the page shows the camera's WiFi settings, as read, and says so.
        QCOMPARE(TextOf(kStatus), kRead);
        QCOMPARE(TextOf(kSsid), "Home");
        QCOMPARE(Combo(kAuth)->currentIndex(), 3);
        QCOMPARE(Combo(kEnable)->currentIndex(), 1);
        // Entering the page sends only the settings read and starts no survey.
        QCOMPARE(m_fake->CallNames(), std::vector<std::string>({"getwirelessattr"}));
        QList<int> widths;
        for (int column = 0; column < 6; ++column) widths << List()->GetColumnWidth(column);
        QCOMPARE(widths, QList<int>({35, 200, 80, 120, 120, 100}));
        QCOMPARE(TextOf(kSearch), "Search WIFI");
    }

    // The survey is given out of signal order, and the list sorts it by signal, strongest first.
    // The signals 40, 75 and 60 become the rows for ids 2, 3 and 1. Networks given no security
    // type are listed as WPA2-PSK.
    void searchShowsTheSettingsAndTheStrongestNetworkOnTop() {
        m_fake->wirelessAttr = Wireless(1);
        m_fake->survey = {Network(1, "Attic", "40"), Network(2, "Bar & Grill", "75", "WEP"),
                          Network(3, "Cellar", "60")};
        Search();
        QCOMPARE(Column(0), QStringList({"2", "3", "1"}));
        QCOMPARE(Column(1), QStringList({"Bar & Grill", "Cellar", "Attic"}));
        QCOMPARE(Column(2), QStringList({"75", "60", "40"}));
        QCOMPARE(Column(3), QStringList({"WEP", "WPA2-PSK", "WPA2-PSK"}));
        // Searching does not disturb the fields: they still hold the camera's settings as read on
        // entry.
        QCOMPARE(TextOf(kSsid), "Home");
        QCOMPARE(TextOf(kKey), "secret-key");
        QCOMPARE(Combo(kAuth)->currentIndex(), 3);
        QCOMPARE(Combo(kEnc)->currentIndex(), 1);
        QCOMPARE(Combo(kMode)->currentIndex(), 0);
        QCOMPARE(Combo(kEnable)->currentIndex(), 1);
        QVERIFY(EditFieldsEnabled());
        QCOMPARE(TextOf(kStatus), "Search completed");
        // The camera the settings page showed, with its account: read on entry, then again
        // with the survey.
        const std::vector<WifiCall> calls = m_fake->Calls();
        // Three calls are sent: the entry read, the settings read that the search repeats, and the
        // survey. The target comes from the settings page: its address, the port text "8080" as
        // the number 8080, and its default account.
        QCOMPARE(calls.size(), size_t(3));
        QCOMPARE(calls[0].target.host, "10.77.1.1");
        QCOMPARE(calls[0].target.port, 8080);
        QCOMPARE(calls[0].target.user, "admin");
        QCOMPARE(calls[0].target.password, "ruvok");
        // A second search starts from an empty list.
        m_fake->survey = {Network(1, "Attic", "40")};
        // The second survey has one network. Seeing only "Attic" shows that the rows of the first
        // search were cleared rather than added to.
        Search();
        QCOMPARE(Column(1), QStringList({"Attic"}));
    }

    // Each cause of a failed call has its own words: on entry, for the settings and for the
    // survey. The fields keep what they held.
    void eachFailureSaysItsCause_data() {
        // Each CgiFailure kind is paired with the status text the page must show for it. The same
        // text is used for the entry read, the search's settings read and the survey.
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("status");
        QTest::newRow("unreachable")
            << int(CgiFailure::kUnreachable)
            << "The camera does not answer at its address. Give it an address in the PC's subnet "
               "first (on the network settings page).";
        QTest::newRow("account refused")
            << int(CgiFailure::kRefused) << "The camera refused the user name or password.";
        QTest::newRow("an error") << int(CgiFailure::kRejected)
                                  << "The camera answered with an error.";
        QTest::newRow("slow") << int(CgiFailure::kNoAnswer) << "The camera did not answer in time.";
        QTest::newRow("an answer that never ends")
            << int(CgiFailure::kDeadline) << "The camera's answer did not end in time.";
    }

    // The test leaves through Return and re-enters with the settings read failing. It then
    // searches while that read still fails, and searches again with only the survey failing.
    // Failures go to the status line only: the sole boxes are the two confirmations of the
    // settings page, one per entry.
    void eachFailureSaysItsCause() {
        QFETCH(int, failure);
        QFETCH(QString, status);
        UserClick(Control(kReturn));
        m_fake->wirelessAttrResult = CgiFailure(failure);
        // Re-entry goes through the settings page as a user would, and its confirmation adds the
        // second box counted at the end.
        UserType(ControlById(m_ui.frame->Page(kSettingsPage), kSettingsPassword), "typed");
        UserClick(ControlById(m_ui.frame->Page(kSettingsPage), kWifiSettingsButton));
        QTRY_COMPARE(TextOf(kStatus), status);
        QVERIFY(Control(kSearch)->isEnabled());

        // The typed SSID must survive a failed search, which shows that a failure leaves the
        // fields as they were.
        UserType(Control(kSsid), "typed");
        Search();
        QCOMPARE(TextOf(kStatus), status);
        QCOMPARE(TextOf(kSsid), "typed");
        QCOMPARE(List()->GetItemCount(), 0);

        m_fake->wirelessAttrResult = CgiFailure::kNone;
        m_fake->surveyResult = CgiFailure(failure);
        Search();
        QCOMPARE(TextOf(kStatus), status);
        QCOMPARE(List()->GetItemCount(), 0);
        QVERIFY(BoxTexts().size() == 2);  // only the confirmations of the settings page
    }

    // While the survey runs the page says so; entered again, the old message is gone.
    void theStatusLineSaysWhatRunsAndStartsAfreshOnEntry() {
        // The fake holds the named command until it is cancelled, which keeps the page in its
        // running state. The search is held first, then the entry read. On the third entry nothing
        // is held, and the read's own text replaces the earlier messages.
        m_fake->holdUntilCancelled = "searchwireless";
        UserClick(Control(kSearch));
        QTRY_COMPARE(TextOf(kStatus), "Searching...");
        UserClick(Control(kReturn));
        m_fake->holdUntilCancelled = "getwirelessattr";
        UserClick(ControlById(m_ui.frame->Page(kSettingsPage), kWifiSettingsButton));
        QTRY_COMPARE(TextOf(kStatus), "Reading the camera's WiFi settings...");
        UserClick(Control(kReturn));
        m_fake->holdUntilCancelled.clear();
        UserClick(ControlById(m_ui.frame->Page(kSettingsPage), kWifiSettingsButton));
        QTRY_COMPARE(TextOf(kStatus), kRead);
    }

    // WiFi off: the fields stay closed after a search until WiFi is switched on; a check opens
    // them.
    void withWifiOffTheFieldsStayClosedUntilACheck() {
        // WiFi reported off keeps the five fields closed even after a search. Switching Enable
        // opens and closes them. A check also opens them, and its outcome is the box after the
        // confirmation.
        m_fake->wirelessAttr = Wireless(0);
        m_fake->survey = {Network(1, "Attic", "40")};
        Search();
        QCOMPARE(Combo(kEnable)->currentText(), "Disable");
        QVERIFY(EditFieldsDisabled());
        Choose(kEnable, 1);  // switched on by the user, the fields open; off, they close
        QVERIFY(EditFieldsEnabled());
        Choose(kEnable, 0);
        QVERIFY(EditFieldsDisabled());
        UserClick(Control(kCheck));
        QTRY_COMPARE(BoxTexts().size(), 2);
        QVERIFY(EditFieldsEnabled());
    }

    // A network picked is one to use: WiFi switches on and its fields open.
    void pickingANetworkSwitchesWifiOn() {
        // With WiFi reported off, clicking a listed network fills its SSID, sets Enable and opens
        // the fields, without a check being needed.
        m_fake->wirelessAttr = Wireless(0);
        m_fake->survey = {Network(1, "Attic", "40")};
        Search();
        QVERIFY(EditFieldsDisabled());
        m_ui.ClickRow(0);
        QCOMPARE(TextOf(kSsid), "Attic");
        QCOMPARE(Combo(kEnable)->currentText(), "Enable");
        QVERIFY(EditFieldsEnabled());
    }

    // A network with security needs its key: a check or an apply without one sends nothing.
    void aKeyIsNeededForASecuredNetwork() {
        // The camera's security type is index 3, so an empty key is refused. Both Check and Apply
        // show the same box and send nothing, so the only call is still the entry read. With
        // Enable set to "Disable", Apply goes through without a key.
        UserType(Control(kKey), "");
        for (int button : {kCheck, kApply}) {
            UserClick(Control(button));
            QCOMPARE(BoxTexts().last(),
                     "Enter the network's key (password): its security type needs one.");
        }
        QCOMPARE(m_fake->CallNames(), std::vector<std::string>({"getwirelessattr"}));
        // Switching WiFi off needs none.
        Choose(kEnable, 0);
        UserClick(Control(kApply));
        QCOMPARE(BoxTexts().last(), "Setting success");
    }

    // The camera starts at security index 1 and encryption index 1, as set in the test below. The
    // network's texts pick a choice by a case-insensitive prefix. "WPA2-PSK" matches exactly and
    // gives 3. "wpa" gives 2 (WPA-PSK) and "aes" gives 1. Texts that match nothing, and empty
    // texts, leave both at 1.
    void clickingANetworkFillsTheFields_data() {
        QTest::addColumn<QString>("auth");
        QTest::addColumn<QString>("enc");
        QTest::addColumn<int>("authIndex");
        QTest::addColumn<int>("encIndex");
        // Safe Type and Securty Mode start at WEP / AES from the camera's settings below.
        QTest::newRow("WPA2-PSK is not WPA-PSK") << "WPA2-PSK"
                                                 << "TKIP" << 3 << 0;
        QTest::newRow("the beginning of a choice, case ignored") << "wpa"
                                                                 << "aes" << 2 << 1;
        QTest::newRow("no match keeps the choice") << "OPEN"
                                                   << "CCMP" << 1 << 1;
        QTest::newRow("an empty text names nothing") << ""
                                                     << "" << 1 << 1;
    }

    // "Lobby" has the stronger signal (90 against 40), so it is row 0. A click also resets the
    // mode from 1 to 0 and empties the key.
    void clickingANetworkFillsTheFields() {
        QFETCH(QString, auth);
        QFETCH(QString, enc);
        QFETCH(int, authIndex);
        QFETCH(int, encIndex);
        WirelessAttr attr = Wireless(1);
        attr.wf_auth = 1;
        attr.wf_mode = 1;
        m_fake->wirelessAttr = attr;
        m_fake->survey = {
            Network(1, "Attic", "40"),
            Network(2, "Lobby", "90", auth.toUtf8().constData(), enc.toUtf8().constData())};
        Search();
        m_ui.ClickRow(0);
        QCOMPARE(TextOf(kSsid), "Lobby");
        QCOMPARE(Combo(kAuth)->currentIndex(), authIndex);
        QCOMPARE(Combo(kEnc)->currentIndex(), encIndex);
        QCOMPARE(Combo(kMode)->currentIndex(), 0);
        QCOMPARE(TextOf(kKey), "");
    }

    // The columns are the fake's result for the network-attribute read, the camera's network type,
    // and the results of the check request and of the outcome query. Then come the expected box
    // text and the calls sent after the entry read. With network type 1 the check stops after the
    // attribute read. A refused check never queries its outcome.
    void checkReportsItsOutcome_data() {
        QTest::addColumn<int>("netAttrResult");
        QTest::addColumn<int>("networkType");
        QTest::addColumn<int>("checkResult");
        QTest::addColumn<int>("outcomeResult");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("calls");
        const int ok = int(CgiFailure::kNone);
        QTest::newRow("success") << ok << 0 << ok << ok
                                 << "Wifi setting success\nNothing is saved on the camera until "
                                    "you press Apply."
                                 << 3;
        QTest::newRow("test failed")
            << ok << 0 << ok << int(CgiFailure::kCheckFailed)
            << "Wifi setting falure\nThe camera answered with an error." << 3;
        QTest::newRow("check refused")
            << ok << 0 << int(CgiFailure::kRefused) << ok
            << "Wifi setting falure\nThe camera refused the user name or password." << 2;
        QTest::newRow("on WiFi") << ok << 1 << ok << ok
                                 << "Device's work mode is wifi,can't check wifi" << 1;
        QTest::newRow("no attributes")
            << int(CgiFailure::kNoAnswer) << 0 << ok << ok
            << "Get Network attribute failure\nThe camera did not answer in time." << 1;
    }

    // The check's box is owned by the frame. Calls[2] is the check request, after the entry read
    // at index 0 and the attribute read at index 1. It carries the SSID percent-encoded ("&" as
    // %26, space as %20) and the mode 0 kept from the camera. Afterwards every field and button is
    // usable again.
    void checkReportsItsOutcome() {
        QFETCH(int, netAttrResult);
        QFETCH(int, networkType);
        QFETCH(int, checkResult);
        QFETCH(int, outcomeResult);
        QFETCH(QString, message);
        QFETCH(int, calls);
        m_fake->netAttrResult = CgiFailure(netAttrResult);
        m_fake->netAttr.networktype = networkType;
        m_fake->checkResult = CgiFailure(checkResult);
        m_fake->checkOutcomeResult = CgiFailure(outcomeResult);
        UserType(Control(kSsid), "Lobby & Co");
        UserType(Control(kKey), "k3y");
        Choose(kAuth, 2);
        Choose(kEnc, 0);
        UserClick(Control(kCheck));
        QTRY_COMPARE(BoxTexts().size(), 2);
        QCOMPARE(BoxTexts().last(), message);
        QCOMPARE(m_ui.boxes->Boxes().back().owner, m_ui.frame.get());
        QCOMPARE(static_cast<int>(m_fake->Calls().size()), 1 + calls);  // after the entry read
        QVERIFY(EditFieldsEnabled());
        QVERIFY(Control(kEnable)->isEnabled() && Control(kCheck)->isEnabled() &&
                Control(kApply)->isEnabled());
        if (calls >= 2) {
            QCOMPARE(m_fake->Calls()[2].request,
                     "GET /cgi-bin/hi3510/param.cgi?cmd=chkwirelessattr&-wf_ssid=Lobby%20%26%20Co"
                     "&-wf_auth=2&-wf_key=k3y&-wf_enc=0&-wf_mode=0");
        }
        if (calls == 3)
            QCOMPARE(m_fake->Calls()[3].request,
                     "GET /cgi-bin/hi3510/param.cgi?cmd=getchkwireless");
    }

    // Both SSID and key are percent-encoded. "a&b c#%" becomes a%26b%20c%23%25, and "k&y=1"
    // becomes k%26y%3D1. The encryption stays at the camera's 1. Unlike the check's box, Apply's
    // box is owned by the page. A refused set request gives the failure text together with its
    // cause.
    void applySendsTheFieldsEncoded() {
        UserType(Control(kSsid), "a&b c#%");
        UserType(Control(kKey), "k&y=1");
        Choose(kEnable, 1);
        Choose(kAuth, 3);
        Choose(kMode, 1);
        UserClick(Control(kApply));
        QCOMPARE(m_fake->Calls().back().request,
                 "GET /cgi-bin/hi3510/param.cgi?cmd=setwirelessattr&-wf_ssid=a%26b%20c%23%25"
                 "&-wf_enable=1&-wf_auth=3&-wf_key=k%26y%3D1&-wf_enc=1&-wf_mode=1");
        QCOMPARE(BoxTexts().last(), "Setting success");
        QCOMPARE(m_ui.boxes->Boxes().back().owner, m_page);
        m_fake->setResult = CgiFailure::kRefused;
        UserClick(Control(kApply));
        QCOMPARE(BoxTexts().last(),
                 "Setting failure\nThe camera refused the user name or password.");
    }

    // Return and Escape in a field neither close the page nor send anything.
    void enterAndEscapeDoNothing() {
        UserClick(Control(kSsid));
        UserKey(Control(kSsid), Qt::Key_Return);
        UserKey(Control(kSsid), Qt::Key_Escape);
        QVERIFY(m_page->isVisible());
        QCOMPARE(m_fake->CallNames(), std::vector<std::string>({"getwirelessattr"}));
    }

    // Return ends a running survey at once and goes back to the settings page.
    void returnCancelsARunningSearch() {
        m_fake->holdUntilCancelled = "searchwireless";
        UserClick(Control(kSearch));
        // Three calls mean the search's survey is now running: the entry read, the search's
        // settings read, and the held survey.
        QTRY_COMPARE(m_fake->CallNames().size(), size_t(3));
        // Return cancels the held survey without waiting for it. It brings back the settings page
        // and the frame buttons, and leaves Search usable.
        UserClick(Control(kReturn));
        QVERIFY(m_fake->SawCancel());
        QVERIFY(!m_page->isVisible());
        QVERIFY(m_ui.frame->Page(kSettingsPage)->isVisible());
        for (int id : kFrameButtons)
            QVERIFY(ControlById(m_ui.frame->ClientArea(), id)->isVisible());
        QVERIFY(Control(kSearch)->isEnabled());
        // Back on the page, a new search runs again.
        m_fake->holdUntilCancelled.clear();
        // Re-entry starts with an empty list and a fresh settings read. With the next search's two
        // calls, this brings the total to six.
        UserClick(ControlById(m_ui.frame->Page(kSettingsPage), kWifiSettingsButton));
        QCOMPARE(List()->GetItemCount(), 0);
        QTRY_VERIFY(Control(kSearch)->isEnabled());
        Search();
        QCOMPARE(m_fake->CallNames().size(), size_t(6));
    }

    // Closing the wizard while the camera tests a network (up to 80 seconds) ends at once,
    // without a box.
    void closingTheWizardEndsARunningCheck() {
        // The check is held at chkwirelessattr, the third call after the entry read and the
        // network-attribute read. Destroying the frame must cancel it, and no box beyond the
        // confirmation may appear.
        m_fake->holdUntilCancelled = "chkwirelessattr";
        UserClick(Control(kCheck));
        QTRY_COMPARE(m_fake->CallNames().size(), size_t(3));
        m_ui.frame.reset();
        QVERIFY(m_fake->SawCancel());
        QCOMPARE(BoxTexts().size(), 1);
    }
};

// QTEST_MAIN supplies main and the application object. The .moc include is needed because this
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(WifiPageTest)
#include "wifi_page_test.moc"
