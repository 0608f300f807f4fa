// The welcome page: its texts, its layout as the page grows, and the address suggestion that
// its creation starts.

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

#include "base/settings.h"
#include "base/version.h"
#include "pages/DlgShowInfo.h"
#include "platform/dialog_builder.h"
#include "test_frame.h"

namespace {

// The intro shown when nothing translates it, and also the key its translation is looked up under
// in the string file's [String] section.
const QString kIntro = "This wizard will guide you through Orvane. Click \"Next\" ";

// Reads the text property, so labels and other kinds of control are compared the same way.
QString TextOf(QWidget* page, int id) {
    return ControlById(page, id)->property("text").toString();
}

}  // namespace

class WelcomePageTest : public QObject {
    Q_OBJECT

private slots:
    void textsComeFromTheStringFile_data() {
        QTest::addColumn<QString>("stringFile");
        QTest::addColumn<QString>("intro");
        QTest::addColumn<QString>("version");
        // The version is the build's, never a text of the string file.
        const QString version = QString("v") + kOrvaneVersion;
        QTest::newRow("no string file") << QString() << kIntro << version;
        // The v2.23 entry shows that even a key shaped like a version leaves the version control
        // untouched.
        QTest::newRow("translated") << "[String]\n" + kIntro + "=Willkommen\nv2.23=Version 2.23\n"
                                    << "Willkommen" << version;
    }

    void textsComeFromTheStringFile() {
        QFETCH(QString, stringFile);
        QFETCH(QString, intro);
        QFETCH(QString, version);
        QTemporaryDir dir;
        // A null string file means no config.ini is written at all, so every text stays as its
        // key.
        if (!stringFile.isNull())
            std::ofstream(dir.filePath("config.ini").toStdString()) << stringFile.toStdString();
        // g_strModuleDir is global; it is cleared at the end so later tests never read the deleted
        // temporary directory.
        g_strModuleDir = dir.path().toStdString();
        TestFrame frame;
        CDlgShowInfo page(&frame, {});
        QCOMPARE(TextOf(&page, 1006), intro);
        QCOMPARE(TextOf(&page, 1073), version);
        g_strModuleDir.clear();
    }

    void startsTheSuggestionOnceAtCreation() {
        TestFrame frame;
        int started = 0;
        // The constructor runs the suggestion callback once; showing, hiding and showing the page
        // again must not run it a second time.
        auto* page = new CDlgShowInfo(&frame, [&started] { ++started; });
        QCOMPARE(started, 1);
        frame.show();
        page->show();
        page->hide();
        page->show();
        QCOMPARE(started, 1);
    }

    void placesItselfAndFollowsThePageSize() {
        TestFrame frame;
        auto* page = new CDlgShowInfo(&frame, {});
        frame.show();
        page->show();
        // Created on the parent's client area less 40 pixels at the bottom.
        QCOMPARE(page->geometry(), QRect(0, 0, 774, 413));
        auto* picture = qobject_cast<QLabel*>(ControlById(page, 1007));
        QVERIFY(!picture->pixmap().isNull());

        auto at = [page](int id) { return ControlById(page, id)->geometry(); };
        const QRect group = at(1014), image = at(1007), intro = at(1006), version = at(1073);
        // After growing by 100 by 60, the group and the image stretch by that much, the intro
        // moves down 60, and the version moves 100 right and 60 down.
        page->resize(page->width() + 100, page->height() + 60);
        QCOMPARE(at(1014), group.adjusted(0, 0, 100, 60));  // grows with the page
        QCOMPARE(at(1007), image.adjusted(0, 0, 100, 60));
        QCOMPARE(at(1006), intro.translated(0, 60));      // stays left, keeps its distance below
        QCOMPARE(at(1073), version.translated(100, 60));  // stays in the bottom right corner
    }

    void paintsTheDarkBackground() {
        TestFrame frame;
        auto* page = new CDlgShowInfo(&frame, {});
        frame.show();
        page->show();
        const QImage image = page->grab().toImage();
        QCOMPARE(image.pixelColor(2, 2), QColor(32, 48, 60));
    }
};

// QTEST_MAIN builds a main with an application object, which the widget pages need.
QTEST_MAIN(WelcomePageTest)
#include "welcome_page_test.moc"
