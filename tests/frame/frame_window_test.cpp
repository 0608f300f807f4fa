// The frame as a window: its size by the display scale, where the buttons and pages sit, what
// it paints, and moving it by its caption bar.

#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

#include "base/settings.h"
#include "fake_pages.h"
#include "pages/DlgShowInfo.h"
#include "platform/dialog_builder.h"
#include "res/bitmaps.h"

namespace {

// Template 102 is 391 x 242 dialog units: 782 x 484 pixels.
constexpr QSize kDesignSize(782, 484);
// Inside the painted frame: 4-pixel borders at the sides and the bottom, a 27-pixel caption.
constexpr int kSide = 4, kCaption = 27, kBottom = 4;

QRgb Pixel(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}
QRgb Rgb(int r, int g, int b) {
    return qRgb(r, g, b) & 0xFFFFFF;
}

}  // namespace

class FrameWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        std::ofstream(m_dir.filePath("config.ini").toStdString())
            << "[String]\nInstallation Wizard=Assistent\n";
        g_strModuleDir = m_dir.path().toStdString();
    }

    // A scale that would not fit the screen's available area is reduced to the largest that
    // does, never below the design.
    void aScaleIsReducedToFitTheScreen_data() {
        QTest::addColumn<float>("factor");
        QTest::addColumn<QSize>("available");
        QTest::addColumn<float>("fitted");
        QTest::newRow("fits") << 1.5f << QSize(1920, 1040) << 1.5f;
        QTest::newRow("200 on 1366x768 with a panel")
            << 2.0f << QSize(1366, 740) << 740.0f / 484.0f;
        QTest::newRow("too wide") << 2.0f << QSize(1200, 2000) << 1200.0f / 782.0f;
        QTest::newRow("smaller than the design") << 1.5f << QSize(640, 480) << 1.0f;
        QTest::newRow("no screen") << 2.0f << QSize() << 2.0f;
    }

    void aScaleIsReducedToFitTheScreen() {
        QFETCH(float, factor);
        QFETCH(QSize, available);
        QFETCH(float, fitted);
        QCOMPARE(FittingScaleFactor(factor, kDesignSize, available), fitted);
    }

    void sizeFollowsTheScaleSetting_data() {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<float>("factor");  // before it is fitted to this screen
        QTest::newRow("missing") << "" << 1.0f;
        QTest::newRow("zero") << "0" << 1.0f;
        QTest::newRow("negative") << "-150" << 1.0f;
        QTest::newRow("not a number") << "abc" << 1.0f;
        QTest::newRow("100") << "100" << 1.0f;
        QTest::newRow("150") << "150" << 1.5f;
        QTest::newRow("133 truncates") << "133" << 1.33f;
        QTest::newRow("1000 fits the screen") << "1000" << 10.0f;
    }

    void sizeFollowsTheScaleSetting() {
        QFETCH(QString, scale);
        QFETCH(float, factor);
        CallLog log;
        COrvaneDlg frame(FakeServices(log, scale.toStdString()));
        frame.show();
        const QRect available = frame.screen()->availableGeometry();
        const float fitted = FittingScaleFactor(factor, kDesignSize, available.size());
        const QSize outer(static_cast<int>(kDesignSize.width() * fitted),
                          static_cast<int>(kDesignSize.height() * fitted));
        QCOMPARE(frame.frameGeometry().size(), outer);
        // Centred on the screen, and on it.
        QVERIFY(available.contains(frame.frameGeometry()));
        QVERIFY((frame.frameGeometry().center() - available.center()).manhattanLength() <= 2);
        // The pages sit inside the painted caption and borders, 50 pixels less high than the
        // window, under the buttons.
        const QRect client(kSide, kCaption, outer.width() - 2 * kSide,
                           outer.height() - kCaption - kBottom);
        QCOMPARE(frame.ClientArea()->geometry(), client);
        QCOMPARE(frame.m_rcPage, QRect(0, 0, client.width(), outer.height() - 50));
        QCOMPARE(frame.Page(0)->geometry(), frame.m_rcPage);

        // The button row: worked out for 280 pixels, so it stands right of the centre.
        const int x0 = (client.width() - 280) / 2, y = client.height() - 40;
        QCOMPARE(ControlById(frame.ClientArea(), 1000)->geometry(), QRect(x0, y, 115, 28));
        QCOMPARE(ControlById(frame.ClientArea(), 1001)->geometry(), QRect(x0 + 140, y, 115, 28));
        QCOMPARE(ControlById(frame.ClientArea(), 1002)->geometry(), QRect(x0 + 280, y, 115, 28));
        // Where the page reaches under the row, the buttons are on top.
        QCOMPARE(frame.ClientArea()->childAt(x0 + 140 + 5, y + 2),
                 ControlById(frame.ClientArea(), 1001));
    }

    void pageControlsFollowTheScale() {
        // The welcome page as the program has it, in frames at 100 and at 150: its group box
        // grows with the page rectangle, its version label keeps its distances to the right
        // and the bottom.
        auto place = [](const std::string& scale) {
            CallLog log;
            FrameServices services = FakeServices(log, scale);
            services.pages = [fakes = services.pages](int index, QWidget* parent) -> QDialog* {
                return index == kWelcomePage ? new CDlgShowInfo(parent, {}) : fakes(index, parent);
            };
            COrvaneDlg frame(std::move(services));
            frame.show();
            QWidget* page = frame.Page(kWelcomePage);
            return std::tuple{frame.m_rcPage.size(), ControlById(page, 1014)->geometry(),
                              ControlById(page, 1073)->geometry()};
        };
        const auto [page100, group100, version100] = place("100");
        const auto [page150, group150, version150] = place("150");
        const QSize grown = page150 - page100;
        QVERIFY(grown.width() > 0 && grown.height() > 0);
        QCOMPARE(group150, group100.adjusted(0, 0, grown.width(), grown.height()));
        QCOMPARE(version150, version100.translated(grown.width(), grown.height()));
    }

    void isAFramelessWindowWithItsIcon() {
        CallLog log;
        COrvaneDlg frame(FakeServices(log));
        QVERIFY(frame.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!frame.windowIcon().isNull());
    }

    void paintsCaptionBordersTitleAndBackground() {
        CallLog log;
        COrvaneDlg frame(FakeServices(log));
        frame.show();
        for (int index = 0; index < kWizardPageCount; ++index) frame.Page(index)->hide();
        const QImage image = frame.grab().toImage();
        const int w = image.width(), h = image.height();

        // Caption bar: bitmap 144 stretched over the width, its light top row and dark bottom.
        QCOMPARE(Pixel(image, 5, 0), Rgb(104, 136, 162));
        QCOMPARE(Pixel(image, w - 5, kCaption - 1), Rgb(18, 27, 34));
        // Borders: bitmap 142 down both sides, bitmap 143 along the bottom.
        const QImage side = LoadBitmap(142).toImage(), bottom = LoadBitmap(143).toImage();
        QCOMPARE(Pixel(image, 0, h / 2), Pixel(side, 0, 0));
        QCOMPARE(Pixel(image, w - 1, h / 2), Pixel(side, 2, 0));
        QCOMPARE(Pixel(image, w / 2, h - 1), Pixel(bottom, 0, 2));
        // The looked-up title, in white, in the caption near the middle.
        int white = 0;
        for (int y = 0; y < kCaption; ++y)
            for (int x = w / 2 - 60; x < w / 2 + 60; ++x)
                white += Pixel(image, x, y) == Rgb(255, 255, 255);
        QVERIFY2(white > 20, "no white title in the caption");
        // Background: bitmap 140 tiled from the client area's top-left corner.
        const QImage tile = LoadBitmap(140).toImage();
        for (QPoint at : {QPoint(3, 3), QPoint(700, 300), QPoint(10, 440)})
            QCOMPARE(Pixel(image, kSide + at.x(), kCaption + at.y()),
                     Pixel(tile, at.x() % tile.width(), at.y() % tile.height()));
    }

    void windowListShowsTheLookedUpTitle() {
        CallLog log;
        COrvaneDlg frame(FakeServices(log));
        frame.show();
        QCOMPARE(frame.windowTitle(), QString("Assistent"));
    }

    void dragsByItsCaptionBar() {
        CallLog log;
        COrvaneDlg frame(FakeServices(log));
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        const QPoint start = frame.pos();
        QTest::mousePress(&frame, Qt::LeftButton, {}, QPoint(100, 10));
        QTest::mouseMove(&frame, QPoint(140, 30));
        QTest::mouseRelease(&frame, Qt::LeftButton, {}, QPoint(140, 30));
        QTRY_COMPARE(frame.pos(), start + QPoint(40, 20));

        // Below the caption nothing moves the window.
        const QPoint moved = frame.pos();
        QTest::mousePress(&frame, Qt::LeftButton, {}, QPoint(1, 200));
        QTest::mouseMove(&frame, QPoint(50, 250));
        QTest::mouseRelease(&frame, Qt::LeftButton, {}, QPoint(50, 250));
        QCOMPARE(frame.pos(), moved);
    }

    void displayScalePercent_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("percent");
        QTest::newRow("1920 wide is never scaled") << 1920 << 192 << 100;
        QTest::newRow("wider at 96") << 2560 << 96 << 100;
        QTest::newRow("wider at 144 (whole part)") << 2560 << 144 << 100;
        QTest::newRow("wider at 192") << 3840 << 192 << 200;
        QTest::newRow("wider at 288") << 3840 << 288 << 300;
    }

    void displayScalePercent() {
        QFETCH(int, width);
        QFETCH(int, dpi);
        QFETCH(int, percent);
        QCOMPARE(DisplayScalePercent(width, dpi), percent);
    }
};

QTEST_MAIN(FrameWindowTest)
#include "frame_window_test.moc"
