// The batch page and the batch completion page inside the real frame over made-up cameras:
// the plan previewed from what is typed, a refused plan sending nothing, the confirmation with
// the count, each camera's outcome on the completion page, a second pass skipping the cameras
// already at their settings, and Stop ending the pass after the camera in progress. Clicks and
// keys go to the frame's window.

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "app/OrvaneDlg.h"
#include "base/settings.h"
#include "configure/DlgBatchAssign.h"
#include "controls/MyListCtrl.h"
#include "pages/BatchComplete.h"
#include "platform/dialog_builder.h"
#include "platform/message_box.h"
#include "platform/window_text.h"
#include "tests/configure/fake_batch_cameras.h"
#include "tests/frame/fake_pages.h"
#include "tests/support/user_input.h"

namespace {

// Control ids of the frame's Back and Next buttons and of the two batch pages' controls, found
// with ControlById. The first column indexes belong to the batch list (new address, new name,
// state), the second to the completion list (address, outcome, web link).
constexpr int kNext = 1001, kBack = 1000;
constexpr int kStart = 1102, kName = 1110, kList = 1118, kHint = 1119, kStop = 1120;
constexpr int kHeadline = 1131, kOutcomes = 1132;
constexpr int kNewColumn = 2, kNewNameColumn = 3, kStateColumn = 4;
constexpr int kAddressColumn = 2, kOutcomeColumn = 3, kWebColumn = 4;
using Behaviour = FakeBatchCameras::Behaviour;

}  // namespace

// Each test gets a fresh frame and fresh fake cameras from init. cleanup drops both, so no state
// carries from one test into the next.
class BatchPageTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object. init points g_strModuleDir and XDG_STATE_HOME into it.
    QTemporaryDir m_dir;
    CallLog m_log;
    std::unique_ptr<FakeBatchCameras> m_cameras;
    std::unique_ptr<COrvaneDlg> m_frame;

    // The frame's own buttons, such as Back and Next, sit in its client area. The page controls
    // are looked up on each page.
    QWidget* FrameButton(int id) { return ControlById(m_frame->ClientArea(), id); }
    QWidget* BatchControl(int id) { return ControlById(m_frame->Page(kBatchPage), id); }
    QWidget* DoneControl(int id) { return ControlById(m_frame->Page(kBatchCompletionPage), id); }
    CMyListCtrl* List(QWidget* list) { return qobject_cast<CMyListCtrl*>(list); }

    // The frame with the real batch pages over m_cameras, on the batch page for `ids`.
    void OpenBatchPage(const std::vector<std::string>& ids) {
        // Wraps the fake page factory. The batch and completion indexes get the real pages, and
        // every other index falls through to the fake pages captured in `pages`.
        FrameServices services = FakeServices(m_log);
        auto pages = services.pages;
        FakeBatchCameras* cameras = m_cameras.get();
        services.pages = [pages, cameras](int index, QWidget* parent) -> QDialog* {
            if (index == kBatchPage) {
                BatchPageServices batch{.pass = cameras->Services(), .readAdapters = [] {
                                            return std::vector<AdapterInfo>{
                                                {"eth0", {{"10.77.0.10", "255.255.0.0"}}, {}}};
                                        }};
                return new CDlgBatchAssign(parent, std::move(batch));
            }
            if (index == kBatchCompletionPage)
                return new CBatchComplete(parent, [](const std::string& address, uint16_t) {
                    return address.starts_with("10.77.");
                });
            return pages(index, parent);
        };
        m_frame = std::make_unique<COrvaneDlg>(std::move(services));
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        // The first Next leaves the opening page for the device list page.
        UserClick(FrameButton(kNext));
        auto* list = static_cast<FakeDeviceListPage*>(m_frame->Page(kDeviceListPage));
        // The fake list page gets channel handles and the chosen cameras' records before the
        // second Next moves on to the batch page.
        list->m_hBroadcastChannel = reinterpret_cast<VeskorHandle>(0xB);
        list->m_hMulticastChannel = reinterpret_cast<VeskorHandle>(0xA);
        for (const std::string& id : ids)
            list->m_chosen.push_back({.record = m_cameras->Record(id)});
        UserClick(FrameButton(kNext));
        QVERIFY(m_frame->Page(kBatchPage)->isVisible());
    }

    QString Cell(QWidget* list, int row, int column) {
        return List(list)->GetItemText(row, column);
    }

private slots:
    void init() {
        g_strModuleDir = m_dir.path().toStdString();
        qputenv("XDG_STATE_HOME", m_dir.filePath("state").toUtf8());
        m_cameras = std::make_unique<FakeBatchCameras>();
    }
    void cleanup() {
        // The frame goes first: its batch page holds services over the raw m_cameras pointer, so
        // that page must not outlive the cameras.
        m_frame.reset();
        m_cameras.reset();
    }

    void passMovesTheCamerasAndTheCompletionListsEach() {
        // Records each message box and answers it with OK, so a confirmation goes ahead.
        MessageBoxRecorder boxes(kMessageBoxOk);
        m_cameras->Add("A1", "192.168.1.168", Behaviour::kAccept);
        m_cameras->Add("A2", "192.168.1.168", Behaviour::kRefuse);
        m_cameras->Add("A3", "192.168.1.168", Behaviour::kAccept);
        // All three cameras start at the same factory address.
        OpenBatchPage({"A1", "A2", "A3"});
        // The first run of three free addresses in the PC's subnet, past the PC's and the
        // listed ones.
        QCOMPARE(WindowText(BatchControl(kStart)), QString("10.77.0.1"));
        QCOMPARE(Cell(BatchControl(kList), 2, kNewColumn), QString("10.77.0.3"));

        // A start that is no address: the preview says why, Next sends nothing.
        UserType(BatchControl(kStart), "10.77.0.300");
        // Only one of the two wordings has to show, so the exact hint text is not pinned.
        QVERIFY(WindowText(BatchControl(kHint)).contains("10.77.0.300") ||
                WindowText(BatchControl(kHint)).contains("address"));
        // Without a valid plan, the preview's new-address column is blank.
        QCOMPARE(Cell(BatchControl(kList), 0, kNewColumn), QString());
        UserClick(FrameButton(kNext));
        // The one box is the refusal; the pass never starts.
        QCOMPARE(boxes.Boxes().size(), 1u);
        QVERIFY(m_cameras->Sent().empty());
        QVERIFY(m_frame->Page(kBatchPage)->isVisible());

        UserType(BatchControl(kStart), "10.77.9.1");
        // {n} takes each camera's number, so the third row gets "Site 3" next to 10.77.9.3.
        UserType(BatchControl(kName), "Site {n}");
        QCOMPARE(Cell(BatchControl(kList), 2, kNewColumn), QString("10.77.9.3"));
        QCOMPARE(Cell(BatchControl(kList), 2, kNewNameColumn), QString("Site 3"));
        UserClick(FrameButton(kNext));
        QVERIFY(QString::fromStdString(boxes.Boxes().back().text)
                    .startsWith("Send the new network settings to 3 cameras?"));
        // After OK the pass runs; the completion page is awaited for up to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(m_frame->Page(kBatchCompletionPage)->isVisible(), 10000);

        // A2 refused, so two of the three have their settings.
        QCOMPARE(WindowText(DoneControl(kHeadline)),
                 QString("2 of 3 cameras have their new settings."));
        QWidget* outcomes = DoneControl(kOutcomes);
        QCOMPARE(Cell(outcomes, 0, kOutcomeColumn), QString("Done and verified"));
        QCOMPARE(Cell(outcomes, 1, kOutcomeColumn), QString("Refused: wrong user or password"));
        QCOMPARE(Cell(outcomes, 2, kOutcomeColumn), QString("Done and verified"));
        // Polled, as the link may appear only after the page shows.
        QTRY_COMPARE(Cell(outcomes, 0, kWebColumn), QString("http://10.77.9.1"));
        QCOMPARE(Cell(outcomes, 1, kWebColumn), QString());
        // The refused camera is listed where it still is.
        QCOMPARE(Cell(outcomes, 1, kAddressColumn), QString("192.168.1.168"));
        QCOMPARE(FieldText(m_cameras->Record("A3").ip), std::string("10.77.9.3"));
        QCOMPARE(FieldText(m_cameras->Record("A3").name), std::string("Site 3"));

        // Back and Next again: the cameras already at their settings are sent nothing.
        const std::size_t sentBefore = m_cameras->Sent().size();
        UserClick(FrameButton(kBack));
        QVERIFY(m_frame->Page(kBatchPage)->isVisible());
        UserClick(FrameButton(kNext));
        QTRY_VERIFY_WITH_TIMEOUT(m_frame->Page(kBatchCompletionPage)->isVisible(), 10000);
        QCOMPARE(Cell(outcomes, 0, kOutcomeColumn),
                 QString("Already at these settings: nothing sent"));
        const std::vector<std::string> sent = m_cameras->Sent();
        // Only A2, refused the first time, is sent anything again; A1 and A3 are already at their
        // plan.
        for (std::size_t i = sentBefore; i < sent.size(); ++i)
            QVERIFY2(sent[i].starts_with("A2 "), sent[i].c_str());
    }

    void stopEndsThePassAfterTheCameraInProgress() {
        MessageBoxRecorder boxes(kMessageBoxOk);
        // A 300 ms reply delay keeps the first camera in progress long enough for Stop to land.
        m_cameras->replyDelay = std::chrono::milliseconds(300);
        for (const char* id : {"S1", "S2", "S3"})
            m_cameras->Add(id, "192.168.1.168", Behaviour::kAccept);
        OpenBatchPage({"S1", "S2", "S3"});
        UserClick(FrameButton(kNext));
        // Stop is pressed only once row 0 shows it is sending.
        QTRY_COMPARE(Cell(BatchControl(kList), 0, kStateColumn), QString("Sending..."));
        QVERIFY(BatchControl(kStop)->isVisible());
        UserClick(BatchControl(kStop));
        QTRY_VERIFY_WITH_TIMEOUT(m_frame->Page(kBatchCompletionPage)->isVisible(), 10000);
        QWidget* outcomes = DoneControl(kOutcomes);
        // The camera in progress finishes and is verified; the other two are never sent anything.
        QCOMPARE(Cell(outcomes, 0, kOutcomeColumn), QString("Done and verified"));
        for (int row : {1, 2})
            QCOMPARE(Cell(outcomes, row, kOutcomeColumn),
                     QString("Not sent: the pass was stopped"));
        for (const std::string& sent : m_cameras->Sent())
            QVERIFY2(sent.starts_with("S1 "), sent.c_str());
        QCOMPARE(WindowText(DoneControl(kHeadline)),
                 QString("1 of 3 cameras have their new settings."));
    }
};

QTEST_MAIN(BatchPageTest)
#include "batch_page_test.moc"
