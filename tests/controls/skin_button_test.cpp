/*
 * Checks how CxSkinButton paints and handles input, using bitmap 138 and the helpers in pixels.h.
 * Before each test slot, init opens a fresh, active page, and MakeButton places a button on it and
 * skins it the way pages do. cleanup deletes the page, and with it, through Qt parent ownership,
 * every button made on it. The painting tests compare a grab with the top-left part of bitmap 138,
 * so a caption, focus mark or hover change shows up as a difference box. The input tests send
 * mouse events straight to the button and watch isDown, clicked and GetCheck; the last two slots
 * test MaskRuns, MakeMaskRegion and DrawSkinFrame directly.
 */
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include "controls/mask_region.h"
#include "controls/skin_frame.h"
#include "controls/xSkinButton.h"
#include "pixels.h"
#include "res/bitmaps.h"

namespace {

// Sets a button up as every page does: its own window rectangle, bitmap 138, copy mode.
void SkinAsPagesDo(CxSkinButton& button, short margin = 0) {
    // The button must already be shown and placed, because its rectangle is taken in global
    // coordinates. SetButtonRect takes left, top, right, bottom with right = left + width, so a
    // 100 x 30 button whose top-left is at global (70, 90) passes 70, 90, 170, 120.
    const QRect screen(button.mapToGlobal(QPoint(0, 0)), button.size());
    button.SetButtonRect(screen.left(), screen.top(), screen.left() + screen.width(),
                         screen.top() + screen.height());
    // Only the bitmap and the last argument, the margin, are varied by the tests; the other
    // arguments are those every page passes.
    button.ApplySkin(138, -199, -199, false, 0, 0, margin);
}

// Builds the face a blank button should show: the part of bitmap 138 that starts at its top-left
// and has the button's size, in the same ARGB32 format that Grab returns, so QCOMPARE checks it
// pixel for pixel.
QImage Skin138(QSize size) {
    return LoadBitmap(138)
        .toImage()
        .copy(QRect(QPoint(0, 0), size))
        .convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class SkinButtonTest : public QObject {
    Q_OBJECT
    QWidget* m_page = nullptr;

    // The button is parented to m_page, so cleanup frees it; it is shown before SkinAsPagesDo
    // because the skin rectangle comes from its global position.
    CxSkinButton* MakeButton(const QString& caption,
                             CxSkinButton::Kind kind = CxSkinButton::kPushButton,
                             QRect geometry = QRect(20, 30, 100, 30)) {
        auto* button = new CxSkinButton(m_page, kind);
        button->setText(caption);
        button->setGeometry(geometry);
        button->show();
        SkinAsPagesDo(*button);
        return button;
    }

private slots:
    // The page is waited on until it becomes the active window, so focus and hover in the later
    // slots act on a live window.
    void init() {
        m_page = new QWidget;
        m_page->setGeometry(50, 60, 400, 300);
        m_page->show();
        m_page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_page));
    }
    void cleanup() { delete m_page; }

    // A blank button must match the skin exactly, so in the captioned grab every differing pixel
    // belongs to the caption. Centring compares the left margin with the right one: on a 100-wide
    // button a caption spanning columns 40 to 58 leaves 40 and 100 - 1 - 58 = 41, a gap of 1,
    // which passes.
    void faceIsTopLeftOfSkinWithCaptionCentredBelowSeven() {
        CxSkinButton* blank = MakeButton("");
        QCOMPARE(Grab(blank), Skin138(blank->size()));

        CxSkinButton* next = MakeButton("Next");
        const QImage image = Grab(next);
        const QRect caption = DifferenceBox(image, Skin138(next->size()));
        QVERIFY(caption.isValid());
        QVERIFY(caption.top() >= 7);
        QVERIFY(std::abs(caption.left() - (next->width() - 1 - caption.right())) <= 2);
        QVERIFY(HasColour(image, Qt::white, caption));
    }

    void disabledButtonKeepsFaceWithShadowCaption() {
        CxSkinButton* button = MakeButton("Back");
        // Skinned again with margin 3 before it is disabled; the caption must still start at row 7
        // or below, be free of white, and be drawn in the palette's Shadow colour.
        button->ApplySkin(138, -199, -199, false, 0, 0, 3);
        button->setEnabled(false);
        const QImage image = Grab(button);
        const QRect caption = DifferenceBox(image, Skin138(button->size()));
        QVERIFY(caption.top() >= 7);
        QVERIFY(!HasColour(image, Qt::white));
        QVERIFY(HasColour(image, button->palette().color(QPalette::Shadow), caption));
    }

    // The focus mark runs inside the face at its margin, at least 3 pixels in.
    void focusMarkInsideTheFace_data() {
        // Each row pairs a margin with the expected top-left corner of the area the focus mark
        // changes: margin 0 still gives 3, margin 5 gives 5.
        QTest::addColumn<short>("margin");
        QTest::addColumn<int>("inset");
        QTest::newRow("margin 0") << short(0) << 3;
        QTest::newRow("margin 5") << short(5) << 5;
    }
    // The focus mark is the only difference between the focused and unfocused grabs, so the
    // top-left of their difference box is where the mark starts.
    void focusMarkInsideTheFace() {
        QFETCH(short, margin);
        QFETCH(int, inset);
        CxSkinButton* button = MakeButton("OK");
        button->setFocusPolicy(Qt::StrongFocus);
        button->ApplySkin(138, -199, -199, false, 0, 0, margin);
        const QImage unfocused = Grab(button);
        button->setFocus();
        QVERIFY(button->hasFocus());
        const QImage focused = Grab(button);
        QVERIFY(focused != unfocused);
        QCOMPARE(DifferenceBox(focused, unfocused).topLeft(), QPoint(inset, inset));
    }

    void hoverLightensFaceUntilLeave() {
        CxSkinButton* button = MakeButton("");
        const QImage normal = Grab(button);
        // A move with no button held counts as hover; pixel (50, 15) lies inside the 100 x 30
        // face, and its grey level must rise.
        SendMouse(button, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::NoButton);
        const QImage hover = Grab(button);
        QVERIFY(hover != normal);
        QVERIFY(qGray(hover.pixel(50, 15)) > qGray(normal.pixel(50, 15)));
        QEvent leave(QEvent::Leave);
        // After a Leave event the face must be restored exactly, not just darkened again.
        QApplication::sendEvent(button, &leave);
        QCOMPARE(Grab(button), normal);
    }

    // The button is 100 x 30, so (200, 10) lies to its right and (10, 90) lies below it. isDown
    // follows the pointer in and out while the press lasts, a release outside gives no click, and
    // a plain press and release afterwards gives exactly one.
    void dragOutAndReleaseOutsideReportsNoClick() {
        CxSkinButton* button = MakeButton("Next");
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        const QImage normal = Grab(button);
        SendMouse(button, QEvent::MouseButtonPress, QPoint(10, 10));
        QVERIFY(button->isDown());
        QCOMPARE(Grab(button), normal);  // the pushed button keeps the face it showed
        SendMouse(button, QEvent::MouseMove, QPoint(200, 10), Qt::NoButton);
        QVERIFY(!button->isDown());
        SendMouse(button, QEvent::MouseMove, QPoint(12, 12), Qt::NoButton);
        QVERIFY(button->isDown());
        SendMouse(button, QEvent::MouseMove, QPoint(10, 90), Qt::NoButton);
        QVERIFY(!button->isDown());
        SendMouse(button, QEvent::MouseButtonRelease, QPoint(10, 90), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(clicks.count(), 0);

        SendMouse(button, QEvent::MouseButtonPress, QPoint(10, 10));
        SendMouse(button, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(clicks.count(), 1);
    }

    // With no press first, the release must produce no click and must not reach the parent. A
    // mouse event the button ignored would propagate to its parent, so the parent's count stays 0
    // only if the button accepts the event. parent lives on the stack and deletes the button when
    // it goes out of scope.
    void releaseWithoutPressIsSwallowed() {
        struct Recorder : QWidget {
            int releases = 0;
            void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
        } parent;
        auto* button = new CxSkinButton(&parent);
        button->resize(80, 30);
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        SendMouse(button, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(parent.releases, 0);
    }

    // The double-click event stands in for the second press, so the second release must count as a
    // click too, and the button must not be left down.
    void doubleClickDoesNotLeaveButtonPushed() {
        CxSkinButton* button = MakeButton("Next");
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        SendMouse(button, QEvent::MouseButtonPress, QPoint(10, 10));
        SendMouse(button, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::LeftButton, Qt::NoButton);
        SendMouse(button, QEvent::MouseButtonDblClick, QPoint(10, 10));
        SendMouse(button, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::LeftButton, Qt::NoButton);
        QVERIFY(!button->isDown());
        QCOMPARE(clicks.count(), 2);
    }

    // A release at (300, 10) lies outside the 100-wide box, so that press and release leave the
    // check at 1. Space toggles the box once it has focus. A push button ignores SetCheck and
    // stays at 0.
    void checkBoxTogglesOnReleaseOverItAndOnSpace() {
        CxSkinButton* box = MakeButton("Remember", CxSkinButton::kCheckBox);
        box->setFocusPolicy(Qt::StrongFocus);
        SendMouse(box, QEvent::MouseButtonPress, QPoint(10, 10));
        SendMouse(box, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(box->GetCheck(), 1);
        SendMouse(box, QEvent::MouseButtonPress, QPoint(10, 10));
        SendMouse(box, QEvent::MouseButtonRelease, QPoint(300, 10), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(box->GetCheck(), 1);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        QCOMPARE(box->GetCheck(), 0);

        CxSkinButton* push = MakeButton("Push");
        push->SetCheck(1);
        QCOMPARE(push->GetCheck(), 0);
    }

    void radioSwitchesOffTheOthersOfItsGroup() {
        CxSkinButton* a = MakeButton("A", CxSkinButton::kRadioButton);
        // a starts a group and b joins it; box is a check box and stays out of radio logic; other
        // starts a second group. Pending events are run before the checks are read.
        a->SetGroupStart(true);
        CxSkinButton* b = MakeButton("B", CxSkinButton::kRadioButton);
        CxSkinButton* box = MakeButton("C", CxSkinButton::kCheckBox);
        CxSkinButton* other = MakeButton("D", CxSkinButton::kRadioButton);
        other->SetGroupStart(true);  // a group of its own
        a->SetCheck(1);
        box->SetCheck(1);
        other->SetCheck(1);
        QCoreApplication::processEvents();
        QCOMPARE(a->GetCheck(), 1);

        SendMouse(b, QEvent::MouseButtonPress, QPoint(10, 10));
        SendMouse(b, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();
        QCOMPARE(b->GetCheck(), 1);
        QCOMPARE(a->GetCheck(), 0);
        QCOMPARE(box->GetCheck(), 1);    // a check box is not a radio button
        QCOMPARE(other->GetCheck(), 1);  // another group
    }

    void applySkinKeepsPlaceAndSize() {
        CxSkinButton* button =
            MakeButton("Cancel", CxSkinButton::kPushButton, QRect(37, 41, 83, 27));
        // Skinning inside MakeButton must leave the geometry given before it unchanged.
        QCOMPARE(button->geometry(), QRect(37, 41, 83, 27));
    }

    // The frame re-skins its button on every paint. If skinning made the parent paint again, the
    // count would keep rising, so after 50 ms to settle it must not change over the next 100 ms.
    void skinningOnEveryPaintOfTheParentSettles() {
        // The wizard frame repeats the set-up of its buttons each time it paints.
        struct Frame : QWidget {
            // Parented to the frame, so the button is deleted along with it.
            CxSkinButton* button = new CxSkinButton(this);
            int paints = 0;
            void paintEvent(QPaintEvent*) override {
                ++paints;
                SkinAsPagesDo(*button);
            }
        } frame;
        frame.resize(200, 100);
        frame.button->setGeometry(10, 10, 90, 28);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QTest::qWait(50);
        const int settled = frame.paints;
        QTest::qWait(100);
        QCOMPARE(frame.paints, settled);
    }

    void notifyTargetGetsPressAndRelease() {
        struct Receiver : QObject {
            QList<int> wParams;
            bool event(QEvent* e) override {
                // Only events of the type passed to SetNotifyTarget are recorded; every other
                // event goes to the base class.
                if (e->type() != QEvent::Type(0x0501)) return QObject::event(e);
                wParams << static_cast<CButtonNotifyEvent*>(e)->m_wParam;
                return true;
            }
        } receiver;
        CxSkinButton* button = MakeButton("Next");
        button->SetNotifyTarget(&receiver, 0x0501);
        SendMouse(button, QEvent::MouseButtonPress, QPoint(10, 10));
        SendMouse(button, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::LeftButton, Qt::NoButton);
        // Pending events are run first, so notices delivered through the event queue are counted
        // too; a press and then a release must arrive as 513 and then 514.
        QCoreApplication::processEvents();
        QCOMPARE(receiver.wParams, (QList<int>{513, 514}));
    }

    void maskRunsScanBottomUpInOnePixelRows() {
        // o = opaque, . = the transparent colour
        const char* rows[] = {"oo.o", "....", ".ooo"};
        QImage bitmap(4, 3, QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                bitmap.setPixel(x, y, rows[y][x] == 'o' ? qRgb(0, 0, 0) : qRgb(255, 0, 255));
        // Rows are scanned from the bottom up and left to right, one pixel tall each: row 2 ".ooo"
        // gives (1, 2, 3, 1), the empty row 1 gives nothing, and row 0 "oo.o" gives (0, 0, 2, 1)
        // and then (3, 0, 1, 1).
        const std::vector<QRect> expected = {QRect(1, 2, 3, 1), QRect(0, 0, 2, 1),
                                             QRect(3, 0, 1, 1)};
        QCOMPARE(MaskRuns(bitmap, qRgb(255, 0, 255)), expected);
        QRegion region;
        for (const QRect& run : expected) region += run;
        QCOMPARE(CxSkinButton::MakeMaskRegion(bitmap, qRgb(255, 0, 255)), region);
        // A null image gives an empty region.
        QVERIFY(CxSkinButton::MakeMaskRegion(QImage(), 0).isEmpty());
    }

    void skinFrameModes() {
        // A 3 x 2 skin: red, green, blue over white, grey, black.
        QImage skinImage(3, 2, QImage::Format_RGB32);
        const QRgb colours[2][3] = {{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
                                    {qRgb(255, 255, 255), qRgb(128, 128, 128), qRgb(0, 0, 0)}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) skinImage.setPixel(x, y, colours[y][x]);
        const QPixmap skin = QPixmap::fromImage(skinImage);
        auto draw = [&](SkinDrawMode mode, int index) {
            QImage target(7, 5, QImage::Format_RGB32);
            // The unusual fill (1, 2, 3) marks pixels that DrawSkinFrame left untouched.
            target.fill(qRgb(1, 2, 3));
            QPainter painter(&target);
            DrawSkinFrame(painter, skin, target.rect(), index, mode);
            return target;
        };
        const QImage tiled = draw(kSkinTile, 0);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) QCOMPARE(tiled.pixel(x, y), colours[y % 2][x % 3]);
        const QImage copied = draw(kSkinCopy, 0);
        QCOMPARE(copied.pixel(2, 1), colours[1][2]);
        QCOMPARE(copied.pixel(3, 0), qRgb(1, 2, 3));  // beyond the frame nothing is drawn
        QCOMPARE(copied.pixel(0, 2), qRgb(1, 2, 3));
        QCOMPARE(draw(kSkinCopy, 2).pixel(0, 0), qRgb(1, 2, 3));  // frame below the bitmap
        // Stretching maps the skin's bottom-right pixel, the black, onto the target's bottom-right
        // corner.
        QCOMPARE(draw(kSkinStretch, 0).pixel(6, 4), colours[1][2]);
    }
};

QTEST_MAIN(SkinButtonTest)
#include "skin_button_test.moc"
