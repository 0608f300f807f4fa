// Every page of the wizard fits at 100, 150 and 200 percent, in the English and the Chinese
// texts the program ships: each visible control lies inside its page (and the frame's buttons
// inside the window), no text is wider or, wrapped, taller than its control (font metrics), and
// the window fits the screen. The pages are the program's own, over fakes that send nothing.
#include <QAbstractButton>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "base/settings.h"
#include "controls/MyStatic.h"
#include "platform/dialog_builder.h"
#include "platform/message_box.h"
#include "program_pages.h"

namespace {

QString TextOf(const QWidget* control) {
    return control->property("text").toString();
}

// What does not fit on one control, or an empty text.
QString Misfit(const QWidget* page, const QWidget* control) {
    const QString name = QString("control %1 (%2) '%3'")
                             .arg(ControlId(control))
                             .arg(control->metaObject()->className(), TextOf(control));
    if (!page->rect().contains(control->geometry()))
        return name + QString(" lies outside its page %1,%2 %3x%4")
                          .arg(page->width())
                          .arg(page->height())
                          .arg(control->width())
                          .arg(control->height());
    const QString text = TextOf(control);
    if (text.isEmpty() || qobject_cast<const QGroupBox*>(control)) return {};
    const QFontMetrics metrics(control->font());
    const auto* label = qobject_cast<const QLabel*>(control);
    if (label && label->wordWrap()) {
        const QRect needed =
            metrics.boundingRect(control->rect(), Qt::TextWordWrap | Qt::AlignLeft, text);
        if (needed.width() > control->width() || needed.height() > control->height())
            return name + QString(" needs %1x%2 in %3x%4")
                              .arg(needed.width())
                              .arg(needed.height())
                              .arg(control->width())
                              .arg(control->height());
        return {};
    }
    const int needed = metrics.horizontalAdvance(text);
    if (needed > control->width())
        return name + QString(" is %1 wide in %2").arg(needed).arg(control->width());
    return {};
}

}  // namespace

class PageFitTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    ProgramPages m_pages;

private slots:
    void initTestCase() {
        // The string files the program ships, beside a program in this folder.
        for (const char* file : {"config.en.ini", "config.zh.ini"})
            QVERIFY(QFile::copy(QString(ORVANE_RES_DIR "/") + file, m_dir.filePath(file)));
        g_strModuleDir = m_dir.path().toStdString();
    }

    void everyControlFitsItsPage_data() {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("locale");
        for (const char* scale : {"100", "150", "200"})
            for (const char* locale : {"C.UTF-8", "zh_CN.UTF-8"})
                QTest::addRow("%s %%, %s", scale, locale) << scale << locale;
    }

    void everyControlFitsItsPage() {
        QFETCH(QString, scale);
        QFETCH(QString, locale);
        qputenv("LANG", locale.toUtf8());
        qunsetenv("LANGUAGE");
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
        MessageBoxRecorder boxes;
        FrameServices services = m_pages.Services();
        services.readSetting = [scale](const std::string& key) {
            return key == "SCALE" ? scale.toStdString() : std::string();
        };
        COrvaneDlg frame(std::move(services));
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        const QRect screen = frame.screen()->availableGeometry();
        QVERIFY2(screen.contains(frame.frameGeometry()), "the window lies off the screen");
        // On the test's large screen every scale fits whole.
        QVERIFY2(screen.width() >= 1600 && screen.height() >= 1000,
                 "needs the screen of large_screen.json (QT_QPA_PLATFORM)");
        QCOMPARE(frame.width(), 782 * scale.toInt() / 100);
        QStringList misfits;
        for (int index = 0; index < kWizardPageCount; ++index) {
            // Shown, as the frame shows it: a hidden page is laid out only when it is shown.
            QDialog* page = frame.Page(index);
            page->setGeometry(frame.m_rcPage);
            page->show();
            for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (control->isHidden()) continue;
                const QString misfit = Misfit(page, control);
                if (!misfit.isEmpty()) misfits << QString("page %1: %2").arg(index).arg(misfit);
            }
        }
        for (QWidget* button :
             frame.ClientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QString misfit = Misfit(frame.ClientArea(), button);
            if (!misfit.isEmpty()) misfits << "frame: " + misfit;
        }
        // The hint lines stay below the boxes above them.
        for (auto [page, hint, box] :
             {std::tuple{kDeviceListPage, 1014, 1015}, std::tuple{kSettingsPage, 1024, 1031}}) {
            const QRect hintRect = ControlById(frame.Page(page), hint)->geometry();
            const QRect boxRect = ControlById(frame.Page(page), box)->geometry();
            if (hintRect.intersects(boxRect))
                misfits << QString("page %1: the hint %2 overlaps the box %3")
                               .arg(page)
                               .arg(hint)
                               .arg(box);
        }
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join("\n")));
        qunsetenv("LANG");
    }
};

QTEST_MAIN(PageFitTest)
#include "page_fit_test.moc"
