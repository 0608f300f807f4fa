/*
 * Checks the bitmaps and the icon that LoadBitmap and LoadAppIcon hand out: each known id gives a
 * pixmap of a fixed size with no alpha channel, ids outside the table give a null pixmap, and the
 * header skin's pixels match exact colours. The data function feeds one row per id into the size
 * test. The app icon must offer three sizes.
 */
#include <QGuiApplication>
#include <QImage>
#include <QTest>

#include "res/bitmaps.h"

class BitmapsTest : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a resource id with the width and height its pixmap must have.
    void eachBitmapHasItsSize_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QSize>("size");
        QTest::newRow("caption icon") << 137 << QSize(16, 15);
        QTest::newRow("button face") << 138 << QSize(119, 38);
        QTest::newRow("header skin") << 139 << QSize(10, 24);
        QTest::newRow("background") << 140 << QSize(721, 525);
        QTest::newRow("side border") << 142 << QSize(3, 402);
        QTest::newRow("bottom border") << 143 << QSize(599, 3);
        QTest::newRow("caption bar") << 144 << QSize(100, 25);
        QTest::newRow("welcome picture") << 149 << QSize(389, 144);
    }
    void eachBitmapHasItsSize() {
        QFETCH(int, id);
        QFETCH(QSize, size);
        const QPixmap bitmap = LoadBitmap(id);
        QVERIFY(!bitmap.isNull());
        QCOMPARE(bitmap.size(), size);
        // An alpha channel would mean the bitmap was not loaded as an opaque image.
        QVERIFY(!bitmap.hasAlphaChannel());
    }

    void unknownIdGivesNullPixmap() {
        // 141 lies between the known ids 140 and 142, so a lookup that accepted any id within the
        // known span fails here.
        for (int id : {0, -1, 128, 141, 150})
            QVERIFY2(LoadBitmap(id).isNull(), qPrintable(QString::number(id)));
    }

    // The header skin is drawn pixel for pixel, so its colours are checked exactly.
    void headerSkinEdgesAndGradient() {
        const QImage skin = LoadBitmap(139).toImage();
        const QRgb edge = qRgb(81, 117, 148);
        // The top row and the left column carry the edge colour.
        for (int x = 0; x < 10; ++x) QCOMPARE(skin.pixel(x, 0), edge);
        for (int y = 0; y < 24; ++y) QCOMPARE(skin.pixel(0, y), edge);
        QCOMPARE(skin.pixel(1, 1), qRgb(46, 66, 83));
        QCOMPARE(skin.pixel(9, 12), qRgb(63, 87, 110));
        QCOMPARE(skin.pixel(3, 23), qRgb(47, 66, 83));
        for (int y = 1; y < 24; ++y) {
            // Columns 2 to 9 repeat column 1 in every row below the edge, so the gradient runs
            // down only and column 1 stands for the whole row.
            for (int x = 2; x < 10; ++x) QCOMPARE(skin.pixel(x, y), skin.pixel(1, y));
        }
        // Blue rises from row 1 to row 12 and falls after it, so row 12 is the peak: 83 at row 1,
        // 110 at row 12, 83 again at row 23.
        for (int y = 2; y <= 12; ++y)
            QVERIFY(qBlue(skin.pixel(1, y)) > qBlue(skin.pixel(1, y - 1)));
        for (int y = 13; y < 24; ++y)
            QVERIFY(qBlue(skin.pixel(1, y)) < qBlue(skin.pixel(1, y - 1)));
    }

    void appIconOffersSmallAndLargeSizes() {
        const QIcon icon = LoadAppIcon();
        QVERIFY(!icon.isNull());
        const QList<QSize> sizes = icon.availableSizes();
        QVERIFY(sizes.contains(QSize(16, 16)));
        QVERIFY(sizes.contains(QSize(32, 32)));
        QVERIFY(sizes.contains(QSize(256, 256)));
    }
};

// QTEST_MAIN builds the application object before any test runs, which QPixmap needs.
QTEST_MAIN(BitmapsTest)
#include "bitmaps_test.moc"
