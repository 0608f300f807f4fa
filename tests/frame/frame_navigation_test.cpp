// The frame's page flow with pages that record what the frame calls on them, Enter and Escape,
// Cancel and its question, and the order of the frame's end.

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <memory>
#include <thread>

#include <QToolButton>
#include "base/settings.h"
#include "fake_pages.h"
#include "platform/dialog_builder.h"
#include "platform/message_box.h"

#include "tests/support/user_input.h"

namespace {

// Fake handles used only as identities; FakeServices logs a closed channel by its integer value,
// so these appear as "close 11" and "close 10".
const auto kBroadcast = reinterpret_cast<VeskorHandle>(0xB);
const auto kMulticast = reinterpret_cast<VeskorHandle>(0xA);

// Start builds the frame; Next and Back click buttons 1001 and 1000; WifiOn and WifiOff call
// ShowWifiPage.
enum class Step { Start, Next, Back, WifiOn, WifiOff };

// The state each walk row must leave: the shown page, the back and next globals, both buttons'
// enabled state, Cancel's caption and whether the three buttons are shown.
struct Expected {
    int page;  // the one page shown
    int back;  // g_nBackPage
    int next;  // g_nNextPage
    bool backEnabled;
    bool nextEnabled;
    const char* cancelText;
    bool buttonsShown;
};

}  // namespace

// The declarations let Step and Expected be table columns that QFETCH reads back.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Expected)

class FrameNavigationTest : public QObject {
    Q_OBJECT

private:
    // Holds config.ini, whose [String] entries turn Cancel's caption into "Abbrechen" and, where
    // the wizard finishes, into "Fertig".
    QTemporaryDir m_dir;
    // The walk through the page flow: one frame, each row starting where the last ended.
    CallLog m_walkLog;
    // One frame lives through all walk rows and is only freed in cleanupTestCase, so each row
    // starts where the previous one ended.
    std::unique_ptr<COrvaneDlg> m_walkFrame;

    // Finds a frame button by id: in these tests 1000 is Back, 1001 Next and 1002 Cancel.
    QWidget* Button(COrvaneDlg& frame, int id) { return ControlById(frame.ClientArea(), id); }

    // Returns the index of the only visible page, -1 when none is visible, or -2 as soon as a
    // second one is.
    int ShownPage(COrvaneDlg& frame) {
        int shown = -1;
        for (int index = 0; index < kWizardPageCount; ++index) {
            if (frame.Page(index)->isHidden()) continue;
            if (shown != -1) return -2;  // more than one
            shown = index;
        }
        return shown;
    }

private slots:
    void initTestCase() {
        std::ofstream(m_dir.filePath("config.ini").toStdString())
            << "[String]\nCancel=Abbrechen\nFinish=Fertig\n";
        g_strModuleDir = m_dir.path().toStdString();
    }

    void cleanupTestCase() { m_walkFrame.reset(); }

    // Worked rows: with applyAnswer 0 the settings page stays shown; with 1 the wizard moves to
    // page 3 with Next disabled and Cancel reading "Fertig"; WifiOn shows page 4 and hides the
    // buttons, yet leaves both globals as they were.
    void walksEveryRowOfThePageFlow_data() {
        QTest::addColumn<Step>("step");
        QTest::addColumn<int>("applyAnswer");
        QTest::addColumn<QString>("calls");  // what the pages logged during the step
        QTest::addColumn<Expected>("expected");

        // clang-format off
        QTest::newRow("start")          << Step::Start  << 1 << ""                   << Expected{0, 0, 1, false, true, "Abbrechen", true};
        QTest::newRow("next to list")   << Step::Next   << 1 << ""                   << Expected{1, 0, 2, true,  true, "Abbrechen", true};
        QTest::newRow("back to start")  << Step::Back   << 1 << ""                   << Expected{0, 0, 1, false, true, "Abbrechen", true};
        QTest::newRow("next to list 2") << Step::Next   << 1 << ""                   << Expected{1, 0, 2, true,  true, "Abbrechen", true};
        QTest::newRow("next to setup")  << Step::Next   << 1 << ""                   << Expected{2, 1, 3, true,  true, "Abbrechen", true};
        QTest::newRow("apply refused")  << Step::Next   << 0 << "ApplySettings 2"    << Expected{2, 1, 3, true,  true, "Abbrechen", true};
        QTest::newRow("wifi page")      << Step::WifiOn << 1 << "ClearNetworkList 4" << Expected{4, 1, 3, true,  true, "Abbrechen", false};
        QTest::newRow("wifi return")    << Step::WifiOff<< 1 << ""                   << Expected{2, 1, 3, true,  true, "Abbrechen", true};
        QTest::newRow("back to list")   << Step::Back   << 1 << ""                   << Expected{1, 0, 2, true,  true, "Abbrechen", true};
        QTest::newRow("setup again")    << Step::Next   << 1 << ""                   << Expected{2, 1, 3, true,  true, "Abbrechen", true};
        QTest::newRow("apply accepted") << Step::Next   << 1 << "ApplySettings 2"    << Expected{3, 2, 3, true,  false, "Fertig",   true};
        QTest::newRow("back to setup")  << Step::Back   << 1 << ""                   << Expected{2, 1, 3, true,  true, "Abbrechen", true};
        QTest::newRow("apply again")    << Step::Next   << 1 << "ApplySettings 2"    << Expected{3, 2, 3, true,  false, "Fertig",   true};
        // clang-format on
    }

    // Binding references to the members lets the frame and its log outlive a single data row.
    void walksEveryRowOfThePageFlow() {
        CallLog& log = m_walkLog;
        std::unique_ptr<COrvaneDlg>& frame = m_walkFrame;
        QFETCH(Step, step);
        QFETCH(int, applyAnswer);
        QFETCH(QString, calls);
        QFETCH(Expected, expected);

        if (step == Step::Start) {
            frame = std::make_unique<COrvaneDlg>(FakeServices(log));
            frame->show();
            // Slot 0 holds the multicast handle and slot 1 the broadcast one, and the list page
            // gets the same pair; the settings page is expected to end up holding them as well.
            frame->SetChannel(kMulticast, 0);
            frame->SetChannel(kBroadcast, 1);
            auto* list = dynamic_cast<IDeviceListPage*>(frame->Page(kDeviceListPage));
            list->m_hBroadcastChannel = kBroadcast;
            list->m_hMulticastChannel = kMulticast;
        }
        auto* settings = dynamic_cast<FakeSettingsPage*>(frame->Page(kSettingsPage));
        settings->m_nApplyAnswer = applyAnswer;
        // Each Next towards or on the settings page copies the channels afresh.
        settings->m_hBroadcastChannel = settings->m_hMulticastChannel = nullptr;
        settings->m_hBroadcastAtApply = settings->m_hMulticastAtApply = nullptr;
        log.clear();
        switch (step) {
            case Step::Start:
                break;
            case Step::Next:
                UserClick(Button(*frame, 1001));
                break;
            case Step::Back:
                UserClick(Button(*frame, 1000));
                break;
            case Step::WifiOn:
                frame->ShowWifiPage(true);
                break;
            case Step::WifiOff:
                frame->ShowWifiPage(false);
                break;
        }

        QCOMPARE(QString::fromStdString(log.empty() ? "" : log.front()), calls);
        // Each row expects at most one logged call: none when calls is empty, and otherwise
        // exactly the named one.
        QCOMPARE(log.size(), calls.isEmpty() ? 0u : 1u);
        QCOMPARE(ShownPage(*frame), expected.page);
        // The shown page must fill the frame's page rectangle exactly.
        QCOMPARE(frame->Page(expected.page)->geometry(), frame->m_rcPage);
        QCOMPARE(g_nBackPage, expected.back);
        QCOMPARE(g_nNextPage, expected.next);
        QCOMPARE(Button(*frame, 1000)->isEnabled(), expected.backEnabled);
        QCOMPARE(Button(*frame, 1001)->isEnabled(), expected.nextEnabled);
        QCOMPARE(Button(*frame, 1002)->property("text").toString(), QString(expected.cancelText));
        for (int id : {1000, 1001, 1002})
            QCOMPARE(!Button(*frame, id)->isHidden(), expected.buttonsShown);
        // Only Next steps whose expected next page is 3 copy the channels: for example "next to
        // setup" and "apply accepted" do, while "next to list" and any Back do not.
        const bool copies = step == Step::Next && expected.next == 3;
        QCOMPARE(settings->m_hBroadcastChannel, copies ? kBroadcast : nullptr);
        QCOMPARE(settings->m_hMulticastChannel, copies ? kMulticast : nullptr);
        // The handles the page held at ApplySettings prove they were copied before the page was
        // asked to apply.
        if (calls.startsWith("ApplySettings")) {  // copied before the page was asked
            QCOMPARE(settings->m_hBroadcastAtApply, kBroadcast);
            QCOMPARE(settings->m_hMulticastAtApply, kMulticast);
        }
    }

    // The frame built without show still passes each outcome on unchanged: kDone logs kind 1 and
    // kRefused kind 2, and the trailing 3 is the completion page's index.
    void completionPageGetsTheChosenCameraOutcome() {
        CallLog log;
        COrvaneDlg frame(FakeServices(log));
        // The settings page's word on a change goes on to the completion page as it stands.
        ApplyOutcome outcome;
        outcome.kind = ApplyOutcome::kDone;
        outcome.address = "192.168.77.20";
        outcome.port = 8080;
        frame.ForwardApplyResult(outcome);
        outcome.kind = ApplyOutcome::kRefused;
        outcome.port = 80;
        frame.ForwardApplyResult(outcome);
        // The second outcome keeps the first one's address, because only its kind and port were
        // changed.
        QCOMPARE(log,
                 (CallLog{"SetResult 1 192.168.77.20 8080 3", "SetResult 2 192.168.77.20 80 3"}));
    }

    void aPageSetsNextThroughItsFrame() {
        CallLog log;
        COrvaneDlg frame(FakeServices(log));
        // FindWizardFrame must walk from a page up to the frame itself, so that a page's
        // EnableNext reaches button 1001.
        CWizardFrame* found = FindWizardFrame(frame.Page(kDeviceListPage));
        QCOMPARE(found, static_cast<CWizardFrame*>(&frame));
        found->EnableNext(false);
        QVERIFY(!Button(frame, 1001)->isEnabled());
        found->EnableNext(true);
        QVERIFY(Button(frame, 1001)->isEnabled());
    }

    void theDeviceListPageCanKeepNextFromLeaving() {
        CallLog log;
        COrvaneDlg frame(FakeServices(log));
        frame.show();
        UserClick(Button(frame, 1001));  // on the device list page
        auto* page = static_cast<FakeDeviceListPage*>(frame.Page(kDeviceListPage));
        page->m_bMayGo = false;
        // While MayGoToSettings says no, Next leaves the list page shown and g_nNextPage stays 2.
        UserClick(Button(frame, 1001));
        QCOMPARE(ShownPage(frame), int{kDeviceListPage});
        QCOMPARE(g_nNextPage, 2);
        page->m_bMayGo = true;
        UserClick(Button(frame, 1001));
        QCOMPARE(ShownPage(frame), int{kSettingsPage});
    }

    // Several devices chosen: Next leads to the batch page, whose pass keeps Back and Next
    // until it ends on the batch completion page; Back from there returns to the batch page.
    void severalChosenDevicesGoThroughTheBatchPages() {
        CallLog log;
        MessageBoxRecorder boxes(kMessageBoxCancel);
        COrvaneDlg frame(FakeServices(log));
        frame.show();
        UserClick(Button(frame, 1001));  // on the device list page
        auto* list = static_cast<FakeDeviceListPage*>(frame.Page(kDeviceListPage));
        auto* batch = static_cast<FakeBatchPage*>(frame.Page(kBatchPage));
        list->m_chosen.resize(2);
        log.clear();
        UserClick(Button(frame, 1001));
        QCOMPARE(ShownPage(frame), int{kBatchPage});
        QCOMPARE(log, CallLog{"SetChosen 2 10.77.0.5 5"});

        // A pass that does not start (the user cancelled its confirmation) keeps the page.
        batch->m_bStarts = false;
        // A StartPass that returns false keeps the batch page with Next still enabled.
        UserClick(Button(frame, 1001));
        QCOMPARE(ShownPage(frame), int{kBatchPage});
        QVERIFY(Button(frame, 1001)->isEnabled());
        batch->m_bStarts = true;
        UserClick(Button(frame, 1001));
        // While the pass runs, both Back and Next are disabled.
        QVERIFY(!Button(frame, 1000)->isEnabled());
        QVERIFY(!Button(frame, 1001)->isEnabled());
        // Quitting while it runs asks first; the answer here is Cancel.
        UserClick(Button(frame, 1002));
        QCOMPARE(boxes.Boxes().size(), 1u);
        QVERIFY(frame.isVisible());

        log.clear();
        // The pass's end passes its outcomes to page 6, the batch completion page, which enables
        // Back but not Next.
        frame.BatchPassEnded(std::vector<BatchCameraOutcome>(2));
        QCOMPARE(log, CallLog{"SetOutcomes 2 6"});
        QCOMPARE(ShownPage(frame), int{kBatchCompletionPage});
        QCOMPARE(Button(frame, 1002)->property("text").toString(), QString("Fertig"));
        QVERIFY(Button(frame, 1000)->isEnabled());
        QVERIFY(!Button(frame, 1001)->isEnabled());

        // Back goes from batch completion to the batch page, and then on to the device list, not
        // to the settings page.
        UserClick(Button(frame, 1000));
        QCOMPARE(ShownPage(frame), int{kBatchPage});
        QVERIFY(Button(frame, 1001)->isEnabled());
        UserClick(Button(frame, 1000));
        QCOMPARE(ShownPage(frame), int{kDeviceListPage});
        // One device chosen: the road of a single camera, as before.
        list->m_chosen.resize(1);
        UserClick(Button(frame, 1001));
        QCOMPARE(ShownPage(frame), int{kSettingsPage});
    }

    void enterGoesOnAndEscapeCancels() {
        CallLog log;
        MessageBoxRecorder boxes(kMessageBoxCancel);
        COrvaneDlg frame(FakeServices(log));
        frame.show();
        // A page opens with the focus on its first field; Enter there is Next.
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        auto* welcome = static_cast<FakePage<IWizardPage>*>(frame.Page(kWelcomePage));
        // A page shown gives the focus to its first field, which is the fake page's edit.
        QCOMPARE(frame.focusWidget(), welcome->m_edit);
        UserKey(&frame, Qt::Key_Return);
        QCOMPARE(ShownPage(frame), int{kDeviceListPage});
        auto* page = static_cast<FakeDeviceListPage*>(frame.Page(kDeviceListPage));
        QCOMPARE(frame.focusWidget(), page->m_edit);
        // Both Return and keypad Enter act as Next while the focus is in a field.
        UserKey(&frame, Qt::Key_Enter);
        QCOMPARE(ShownPage(frame), int{kSettingsPage});
        // Enter on a focused button presses that button.
        Button(frame, 1000)->setFocus();
        // With the focus on Back, Return presses Back instead of Next.
        UserKey(&frame, Qt::Key_Return);
        QCOMPARE(ShownPage(frame), int{kDeviceListPage});
        // Escape is Cancel: it asks, and the answer Cancel keeps the wizard open.
        UserKey(&frame, Qt::Key_Escape);
        QCOMPARE(boxes.Boxes().size(), 1u);
        QCOMPARE(QString::fromStdString(boxes.Boxes()[0].text), QString("Quit the wizard?"));
        QCOMPARE(boxes.Boxes()[0].owner, static_cast<QWidget*>(&frame));
        QVERIFY(frame.isVisible());
        // Once the recorder answers Ok, Escape hides the frame with result 0.
        boxes.SetAnswer(kMessageBoxOk);
        UserKey(&frame, Qt::Key_Escape);
        QVERIFY(!frame.isVisible());
        QCOMPARE(frame.result(), 0);
    }

    // Back to the welcome page: Back goes grey under the focus, which goes to the page (or to
    // Next on a page without a field), never on to Cancel, where Space would end the wizard.
    void backToTheWelcomePageTakesTheFocusToThePage() {
        CallLog log;
        COrvaneDlg frame(FakeServices(log));
        frame.show();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        UserClick(Button(frame, 1001));
        Button(frame, 1000)->setFocus();
        // Back is pressed from the keyboard, so the focus sits on Back as it goes grey; it must
        // move to the welcome page's edit.
        UserKey(&frame, Qt::Key_Return);
        QCOMPARE(ShownPage(frame), int{kWelcomePage});
        auto* welcome = static_cast<FakePage<IWizardPage>*>(frame.Page(kWelcomePage));
        QCOMPARE(frame.focusWidget(), welcome->m_edit);
    }

    // Cancel and the window's close ask in the middle of the road, and not on the welcome or
    // completion page unless the camera has not answered a change yet.
    void cancelAsksWhereQuittingLosesSomething_data() {
        // nexts is how many Next clicks reach the page; an empty question means the frame must end
        // without asking.
        QTest::addColumn<int>("nexts");
        QTest::addColumn<bool>("answered");  // the camera's answer to the change came
        QTest::addColumn<bool>("byClose");   // the caption's close button and the desktop's
        QTest::addColumn<QString>("question");
        const QString quit = "Quit the wizard?";
        const QString inFlight =
            "The camera has not answered the new settings yet. It may still take them, but the "
            "wizard will no longer check where it went. Quit the wizard?";
        QTest::newRow("welcome") << 0 << true << false << "";
        QTest::newRow("device list") << 1 << true << false << quit;
        QTest::newRow("settings") << 2 << true << false << quit;
        QTest::newRow("settings, closed") << 2 << true << true << quit;
        QTest::newRow("completion") << 3 << true << false << "";
        QTest::newRow("completion, no answer") << 3 << false << false << inFlight;
        QTest::newRow("completion, no answer, closed") << 3 << false << true << inFlight;
    }

    void cancelAsksWhereQuittingLosesSomething() {
        QFETCH(int, nexts);
        QFETCH(bool, answered);
        QFETCH(bool, byClose);
        QFETCH(QString, question);
        // Each row is run with a Cancel answer and then with an Ok answer, on a fresh frame each
        // time.
        for (int answer : {kMessageBoxCancel, kMessageBoxOk}) {
            CallLog log;
            MessageBoxRecorder boxes(answer);
            COrvaneDlg frame(FakeServices(log));
            frame.show();
            for (int i = 0; i < nexts; ++i) UserClick(Button(frame, 1001));
            QCOMPARE(ShownPage(frame), nexts);
            if (answered) {
                ApplyOutcome done;
                done.kind = ApplyOutcome::kDone;
                // Forwarding a kDone outcome stands for the camera's answer to the change.
                frame.ForwardApplyResult(done);
            }
            // The result is set to -1 first, so a result of 0 afterwards shows the frame ended by
            // rejecting.
            frame.setResult(-1);
            if (byClose) {
                UserClick(frame.CloseButton());
                // After a Cancel answer the frame is still open, so the desktop's close asks a
                // second time; with Ok the frame has already ended.
                if (answer == kMessageBoxCancel) frame.close();  // the desktop's close
            } else {
                UserClick(Button(frame, 1002));
            }
            // Asked once (twice when closed both ways and kept open the first time).
            const std::size_t asked = question.isEmpty()                     ? 0
                                      : (byClose && answer != kMessageBoxOk) ? 2
                                                                             : 1;
            QCOMPARE(boxes.Boxes().size(), asked);
            if (!question.isEmpty())
                QCOMPARE(QString::fromStdString(boxes.Boxes()[0].text), question);
            const bool ends = question.isEmpty() || answer == kMessageBoxOk;
            QCOMPARE(frame.isVisible(), !ends);
            if (ends) QCOMPARE(frame.result(), 0);
        }
    }

    void endDestroysPagesThenClosesChannelsThenFreesPages_data() {
        QTest::addColumn<bool>("multicastOpen");
        QTest::addColumn<bool>("broadcastOpen");
        QTest::addColumn<QStringList>("closed");
        // A channel never set is never closed; the broadcast handle in slot 1 ("close 11") is
        // closed before the multicast one in slot 0 ("close 10").
        QTest::newRow("never opened") << false << false << QStringList{};
        QTest::newRow("both") << true << true << QStringList{"close 11", "close 10"};
        QTest::newRow("broadcast only") << false << true << QStringList{"close 11"};
    }

    void endDestroysPagesThenClosesChannelsThenFreesPages() {
        QFETCH(bool, multicastOpen);
        QFETCH(bool, broadcastOpen);
        QFETCH(QStringList, closed);
        CallLog log;
        {
            // The inner block makes the frame's destructor run before the log is compared; Cancel
            // on the welcome page ends without asking.
            COrvaneDlg frame(FakeServices(log));
            frame.show();
            if (multicastOpen) frame.SetChannel(kMulticast, 0);
            if (broadcastOpen) frame.SetChannel(kBroadcast, 1);
            UserClick(Button(frame, 1002));
        }
        QStringList expected;
        // Every page gets OnDestroy first, then the open channels close, and only then is each
        // page freed.
        for (int i = 0; i < kWizardPageCount; ++i) expected << QString("destroy %1").arg(i);
        expected << closed;
        for (int i = 0; i < kWizardPageCount; ++i) expected << QString("free %1").arg(i);
        QStringList actual;
        for (const std::string& entry : log) actual << QString::fromStdString(entry);
        QCOMPARE(actual, expected);
    }

    void channelSlotsHoldOnlySlotsZeroAndOne() {
        CallLog log;
        COrvaneDlg frame(FakeServices(log));
        // Slots 2 and -1 are out of range and ignored, so both valid slots stay null and
        // GetChannel(2) returns null.
        frame.SetChannel(kBroadcast, 2);
        frame.SetChannel(kBroadcast, -1);
        QCOMPARE(frame.GetChannel(0), nullptr);
        QCOMPARE(frame.GetChannel(1), nullptr);
        frame.SetChannel(kBroadcast, 1);
        QCOMPARE(frame.GetChannel(1), kBroadcast);
        QCOMPARE(frame.GetChannel(2), nullptr);
    }
};

QTEST_MAIN(FrameNavigationTest)
#include "frame_navigation_test.moc"
