// Every control a user can operate, on every page of the wizard and in the frame, is reached by
// a click at its centre given to the frame's window, which hit-tests it like real input: no
// group box, decoration or later overlay may lie over a control and take its clicks. The
// pages are the program's own, over fakes that send nothing.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "base/settings.h"
#include "controls/HyperLink.h"
#include "discovery/DlgSearchIP.h"
#include "platform/dialog_builder.h"
#include "platform/message_box.h"
#include "program_pages.h"
#include "tests/support/user_input.h"

namespace {

bool IsOperable(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const CHyperLink*>(w);
}

// Notes which widget a mouse press reaches and swallows presses and releases, so that probing
// a control never operates it.
class PressProbe : public QObject {
public:
    QWidget* reached = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window hit-tests first; what it chose is the widget that gets the press.
        if (!watched->isWidgetType()) return false;
        if (event->type() == QEvent::MouseButtonPress) {
            reached = static_cast<QWidget*>(watched);
            return true;
        }
        return event->type() == QEvent::MouseButtonRelease;
    }
};

}  // namespace

class EveryControlReachableTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    ProgramPages m_pages;
    FakeSearchLibrary& m_library = m_pages.library;
    std::unique_ptr<COrvaneDlg> m_frame;

    // Probes the shown page's operable controls and the frame's buttons; returns what it probed.
    QStringList ProbeShownControls(int page) {
        QStringList probed;
        QList<QWidget*> controls =
            m_frame->Page(page)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        controls += m_frame->ClientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        PressProbe probe;
        qApp->installEventFilter(&probe);
        for (QWidget* control : controls) {
            if (!control->isVisible() || !control->isEnabled() || !IsOperable(control)) continue;
            probe.reached = nullptr;
            QTest::mousePress(m_frame->windowHandle(), Qt::LeftButton, {}, CentreInWindow(control));
            QTest::mouseRelease(m_frame->windowHandle(), Qt::LeftButton, {},
                                CentreInWindow(control));
            const QString name = QString("page %1, control %2 (%3)")
                                     .arg(page)
                                     .arg(ControlId(control))
                                     .arg(control->metaObject()->className());
            const bool reached =
                probe.reached && (probe.reached == control || control->isAncestorOf(probe.reached));
            if (!reached)
                qWarning("%s: the click reached %s", qPrintable(name),
                         probe.reached ? probe.reached->metaObject()->className() : "nothing");
            if (reached)
                probed << name;
            else
                probed << "UNREACHED " + name;
        }
        qApp->removeEventFilter(&probe);
        return probed;
    }

    void VerifyAllReached(int page, int atLeast) {
        const QStringList probed = ProbeShownControls(page);
        for (const QString& line : probed)
            QVERIFY2(!line.startsWith("UNREACHED"), qPrintable(line));
        QVERIFY2(probed.size() >= atLeast, qPrintable(probed.join("; ")));
    }

private slots:
    void initTestCase() { g_strModuleDir = m_dir.path().toStdString(); }

    void everyPageOfTheRoad() {
        MessageBoxRecorder boxes;
        m_frame = std::make_unique<COrvaneDlg>(m_pages.Services());
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        QWidget* next = ControlById(m_frame->ClientArea(), 1001);

        VerifyAllReached(kWelcomePage, 2);  // Next, Cancel (Back is disabled)

        if (QTest::currentTestFailed()) return;

        UserClick(next);
        QTRY_VERIFY(m_library.Count("search broadcast") > 0);
        DeviceRecord camera{};
        CopyToField(camera.id, "CAM-1");
        CopyToField(camera.ip, "192.168.1.100");
        CopyToField(camera.port, "80");
        CopyToField(camera.name, "cam");
        m_library.Answer(m_library.broadcast, &camera);
        auto* list = DeviceList(dynamic_cast<CDlgSearchIP*>(m_frame->Page(kDeviceListPage)));
        QTRY_COMPARE(list->GetItemCount(), 1);
        VerifyAllReached(kDeviceListPage, 6);  // list, Refresh, Sort, card box, Back, Cancel
        if (QTest::currentTestFailed()) return;

        // A click on the row through the window chooses the camera and enables Next.
        QTest::mouseClick(
            m_frame->windowHandle(), Qt::LeftButton, {},
            list->viewport()->mapTo(m_frame.get(),
                                    list->visualRect(list->model()->index(0, 1)).center()));
        QTRY_VERIFY(next->isEnabled());
        UserClick(next);
        QVERIFY(m_frame->Page(kSettingsPage)->isVisible());
        VerifyAllReached(kSettingsPage, 11);
        if (QTest::currentTestFailed()) return;

        m_frame->ShowWifiPage(true);
        VerifyAllReached(kWifiPage, 5);
        if (QTest::currentTestFailed()) return;
        m_frame->ShowWifiPage(false);

        UserClick(next);
        QVERIFY(m_frame->Page(kCompletionPage)->isVisible());
        VerifyAllReached(kCompletionPage, 2);
        if (QTest::currentTestFailed()) return;
        m_frame.reset();
    }
};

QTEST_MAIN(EveryControlReachableTest)
#include "every_control_reachable_test.moc"
