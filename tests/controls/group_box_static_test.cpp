/*
 * Paints group boxes and static labels on a dark test page and checks single pixels of the result.
 * The title tests compute where the bold title band should break the top frame line for each
 * alignment, then compare the band's edges and the pixels just outside them. The other tests check
 * the unbroken untitled frame, the hidden title for an unknown alignment, the banded fill, white
 * static text, the absence of leftover text, the shared "text" property and a SetText call from a
 * worker thread.
 */
#include <QPainter>
#include <QScreen>
#include <QtTest>
#include <atomic>
#include <thread>

#include "controls/HyperLink.h"
#include "controls/MyStatic.h"
#include "controls/XPGroupBox.h"
#include "controls/xSkinButton.h"
#include "pixels.h"

namespace {

// Distinct from the frame and title colours below, so any pixel a control leaves unpainted is
// recognised as page.
const QColor kPageBackground(32, 48, 60);
const QColor kFrame(69, 69, 69);
const QColor kTitleText(153, 153, 153);
const QColor kTitleBack(41, 41, 41);

// A page with the dark background, so that what a control leaves unpainted shows as such.
class Page : public QWidget {
public:
    // Large enough for the 200 by 100 box and for the empty strip at (10, 150) that serves as a
    // reference with no text.
    Page() { resize(300, 200); }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), kPageBackground); }
};

// A group box set up as the pages do it.
CXPGroupBox* DarkGroupBox(QWidget* page, const QString& text) {
    auto* box = new CXPGroupBox(page);
    box->setText(text);
    box->setGeometry(0, 0, 200, 100);
    // The setters chain; both back colours are the same, so only the colour of the title band
    // matters here.
    box->SetFrameColor(kFrame).SetTitleColor(kTitleText).SetBackColors(kTitleBack, kTitleBack);
    box->SetTitleBold(true);
    return box;
}

// Titles are painted bold, so any measurement of the title needs the bold version of the widget's
// font.
QFont BoldFont(const QWidget* widget) {
    QFont font = widget->font();
    font.setBold(true);
    return font;
}

}  // namespace

class GroupBoxStaticTest : public QObject {
    Q_OBJECT

private slots:
    void titleBandBreaksFrameAtItsAlignment_data() {
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("left");  // -1: where the width of the title puts it
        // Left alignment puts the band 10 pixels in from the frame's left edge, at x = 1 + 10 =
        // 11.
        QTest::newRow("left, 10 from the box") << 0 << 11;
        QTest::newRow("centre") << 1 << -1;
        QTest::newRow("right") << 2 << -1;
    }
    void titleBandBreaksFrameAtItsAlignment() {
        QFETCH(int, align);
        QFETCH(int, left);
        Page page;
        CXPGroupBox* box = DarkGroupBox(&page, "Camera");
        box->SetTitleAlign(align);
        const QFontMetrics metrics(BoldFont(box));
        // The title carries a space on each side, so the band is as wide as " Camera ".
        const int cx = metrics.horizontalAdvance(" Camera ");
        // In a box 200 wide the frame spans x 1 to 198; with cx = 60, for example, the centred
        // band starts at 1 + 69 = 70 and the right-aligned one at 199 - 10 - 60 = 129.
        if (align == 1) left = 1 + (198 - cx) / 2;
        if (align == 2) left = 199 - 10 - cx;
        // The top frame line runs through the middle of the title row, for example 1 + 16 / 2 = 9
        // for a font 16 pixels high.
        const int frameTop = 1 + metrics.height() / 2;

        const QImage image = Grab(&page, box->geometry());
        QCOMPARE(box->GetTitle(), QString(" Camera "));  // taken from the text at the first paint
        const QRect band(left, 1, cx, metrics.height());
        QCOMPARE(At(image, band.left(), frameTop), kTitleBack);  // the leading space
        QCOMPARE(At(image, band.right(), frameTop), kTitleBack);
        // One pixel to either side of the band the frame resumes, so the band cuts the line at
        // exactly its own width.
        QCOMPARE(At(image, band.left() - 1, frameTop), kFrame);
        QCOMPARE(At(image, band.right() + 1, frameTop), kFrame);
        QVERIFY(HasColour(image, kTitleText, band));
        QCOMPARE(At(image, 100, 60), kPageBackground);  // the body is not filled
    }

    void untitledFrameIsUnbrokenOnTheBoxTop() {
        Page page;
        CXPGroupBox* box = DarkGroupBox(&page, "");
        const QImage image = Grab(&page, box->geometry());
        // With no title the frame sits at the top of the box: rows 1 and 2 are frame and rows 0
        // and 3 are page. The checked span from 8 to 191 keeps away from both ends of the line.
        QCOMPARE(At(image, 50, 0), kPageBackground);
        for (int x = 8; x < 192; ++x) {
            QCOMPARE(At(image, x, 1), kFrame);
            QCOMPARE(At(image, x, 2), kFrame);
        }
        QCOMPARE(At(image, 50, 3), kPageBackground);
        // The left, right and bottom sides each lie one pixel in from the edge of the box.
        QCOMPARE(At(image, 1, 50), kFrame);
        QCOMPARE(At(image, 198, 50), kFrame);
        QCOMPARE(At(image, 50, 98), kFrame);
    }

    void alignmentOutsideTheThreeShowsNoTitle() {
        Page page;
        CXPGroupBox* box = DarkGroupBox(&page, "Camera");
        // Only 0, 1 and 2 are alignments; 7 leaves the frame line whole across the title row and
        // paints neither title colour.
        box->SetTitleAlign(7);
        const QImage image = Grab(&page, box->geometry());
        const int frameTop = 1 + QFontMetrics(BoldFont(box)).height() / 2;
        for (int x = 8; x < 192; ++x) QCOMPARE(At(image, x, frameTop), kFrame);
        QVERIFY(!HasColour(image, kTitleText));
        QVERIFY(!HasColour(image, kTitleBack));
    }

    void bandedStyleFillsTitleAndBody() {
        Page page;
        CXPGroupBox* box = DarkGroupBox(&page, "Camera");
        // With the banded style the title colour fills the top band right to its end, and the body
        // colour fills the rest.
        box->SetBackColors(QColor(10, 20, 30), QColor(90, 80, 70)).SetBandStyle(true);
        const QImage image = Grab(&page, box->geometry());
        QCOMPARE(At(image, 190, 5), QColor(10, 20, 30));
        QCOMPARE(At(image, 100, 80), QColor(90, 80, 70));
    }

    void staticDrawsWhiteFromTheLeftWhateverItsAlignment() {
        Page page;
        auto* label = new CMyStatic(&page);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(10, 10, 200, 40);
        label->SetText("IP");
        const QImage image = Grab(&page, label->geometry());
        // A strip of bare page of the same size is the reference; DifferenceBox bounds the pixels
        // that differ, which are the text. The text must start near the left and the top even
        // though the label asked for right alignment.
        const QRect text = DifferenceBox(image, Grab(&page, QRect(10, 150, 200, 40)));
        QVERIFY(text.isValid());
        QVERIFY(text.left() < 4);
        QVERIFY(text.top() < 6);
        QVERIFY(HasColour(image, Qt::white));
    }

    void shorterTextLeavesNoRemainsOnScreen() {
        Page page;
        auto* label = new CMyStatic(&page);
        label->setGeometry(10, 10, 280, 40);
        // This test compares with the real screen, so the page must be shown and exposed before
        // any text is set.
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        label->SetText("Searching for cameras on the network card");
        // Lets the long text paint before it is replaced, so the shorter text has something it
        // could leave behind.
        QCoreApplication::processEvents();
        label->SetText("Done");
        QCoreApplication::processEvents();

        // Captured as ARGB32 and cropped to the page so that it compares pixel for pixel with
        // Grab's rendering.
        const QImage onScreen = page.screen()
                                    ->grabWindow(page.winId())
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32)
                                    .copy(page.rect());
        QCOMPARE(onScreen, Grab(&page));
    }

    void everyControlShowsItsTextProperty() {
        // The dialog layer translates a page by writing each control's "text" property.
        Page page;
        auto* box = DarkGroupBox(&page, "");
        auto* label = new CMyStatic(&page);
        const QList<QWidget*> controls = {new CxSkinButton(&page), box, label,
                                          new CHyperLink(&page)};
        for (QWidget* control : controls) {
            // setProperty returns true only for a declared property, so each control must declare
            // "text" rather than accept it as a dynamic property.
            QVERIFY(control->setProperty("text", QString("Kamera")));
            QCOMPARE(control->property("text").toString(), QString("Kamera"));
        }
        label->setGeometry(10, 120, 100, 20);
        // The label gets a size only now, and it then shows the new text in white.
        QVERIFY(HasColour(Grab(&page, label->geometry()), Qt::white));
        // A full paint makes the group box take its title from the text, padded with a space on
        // each side.
        Grab(&page);
        QCOMPARE(box->GetTitle(), QString(" Kamera "));
    }

    void setTextFromAWorkerIsCarriedOutOnTheUiThread() {
        struct PaintRecorder : CMyStatic {
            using CMyStatic::CMyStatic;
            // Atomic because the count is written in paintEvent and read by the test.
            std::atomic<int> paintsOffUiThread{0};
            void paintEvent(QPaintEvent* e) override {
                if (QThread::currentThread() != qApp->thread()) ++paintsOffUiThread;
                CMyStatic::paintEvent(e);
            }
        };
        Page page;
        auto* label = new PaintRecorder(&page);
        label->setGeometry(10, 10, 280, 40);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        std::atomic<bool> returned{false};
        QString seenAfterReturn;
        std::thread worker([&] {
            label->SetText("Search completed");
            // SetText returns once the user-interface thread has made the change, so reading the
            // text back here is ordered after it.
            seenAfterReturn = label->text();
            returned = true;
        });
        // QTRY_VERIFY keeps processing events while it waits, and that lets the UI thread carry
        // out the change the worker is blocked on. A plain sleep would leave both threads waiting.
        QTRY_VERIFY(returned);
        worker.join();
        QCOMPARE(seenAfterReturn, QString("Search completed"));
        QCOMPARE(label->text(), QString("Search completed"));
        // No paint may happen on the worker's thread.
        QCOMPARE(label->paintsOffUiThread.load(), 0);
    }
};

// Builds the application and runs each private slot as a test.
QTEST_MAIN(GroupBoxStaticTest)
#include "group_box_static_test.moc"
