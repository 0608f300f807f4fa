/*
 * Tests the hyperlink control: its state colours, how a click or the Space key opens its target,
 * how it sizes itself, how its style changes and its shared cursor. Before each test, init builds
 * a fresh page and link and installs an open-URL handler that records each address and returns
 * m_desktopAccepts, so a test can make the desktop refuse. cleanup deletes the page and removes
 * the handler. Shown reads the state from a grab by finding one of the four known colours.
 */
#include <QtTest>
#include <cmath>
#include <string>
#include <vector>

#include "controls/HyperLink.h"
#include "pixels.h"
#include "platform/desktop.h"

namespace {

// The colours each state is expected to paint; Shown recognises only these four.
const QColor kLink(110, 180, 255);
const QColor kActive(120, 220, 220);
const QColor kVisited(200, 160, 255);
const QColor kHover(255, 150, 120);

// The contrast ratio of two colours as the accessibility guidelines define it.
double Luminance(const QColor& c) {
    // Converts a 0 to 255 channel to linear light; below the threshold the curve is a straight
    // line.
    const auto channel = [](int value) {
        const double v = value / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}
double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    // The lighter over the darker, each plus 0.05, so the ratio runs from 1 to 21; white on black
    // gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

class HyperLinkTest : public QObject {
    Q_OBJECT
    QWidget* m_page = nullptr;
    CHyperLink* m_link = nullptr;
    QWidget* m_other = nullptr;  // takes the focus away from the link
    std::vector<std::string> m_opened;
    // Returned by the open-URL handler; false stands for the desktop failing to open the address.
    bool m_desktopAccepts = true;

    // The one link colour painted, or an invalid colour when it is none of the four.
    QColor Shown() {
        const QImage image = Grab(m_link);
        // The colours are checked in this order, so a grab holding two of them reports the earlier
        // one.
        for (const QColor& colour : {kLink, kActive, kVisited, kHover})
            if (HasColour(image, colour)) return colour;
        return QColor();
    }
    void Click(QPoint press, QPoint release) {
        SendMouse(m_link, QEvent::MouseButtonPress, press);
        // The pointer moves to the release point first, so the link sees where it ended before the
        // button comes up.
        SendMouse(m_link, QEvent::MouseMove, release, Qt::NoButton);
        SendMouse(m_link, QEvent::MouseButtonRelease, release, Qt::LeftButton, Qt::NoButton);
    }

private slots:
    // Every state's colour reads on the page background and on a group box of the dark look.
    void everyColourReadsOnTheDarkPages() {
        const CHyperLink::Colours colours = CHyperLink::GetSharedColours();
        for (const QColor& colour : {colours.link, colours.active, colours.visited, colours.hover})
            for (const QColor& back : {QColor(32, 48, 60), QColor(41, 41, 41)})
                QVERIFY2(Contrast(colour, back) >= 4.5,
                         qPrintable(colour.name() + " on " + back.name()));
    }

    void init() {
        m_opened.clear();
        m_desktopAccepts = true;
        // Installed before the link is built; each call records the address it was given.
        SetOpenUrlHandler([this](const std::string& url) {
            m_opened.push_back(url);
            return m_desktopAccepts;
        });
        m_page = new QWidget;
        m_page->resize(400, 200);
        m_link = new CHyperLink(m_page);
        m_link->setGeometry(50, 50, 300, 30);
        m_link->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_link->setText("http://192.168.1.88:80");
        m_other = new QWidget(m_page);
        m_other->setFocusPolicy(Qt::StrongFocus);
        m_page->show();
        // The window must be active for setFocus to take effect in the focus tests.
        m_page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_page));
    }
    void cleanup() {
        delete m_page;
        // Removes the handler, since it captures this test object and would outlive it.
        SetOpenUrlHandler({});
    }

    void attachingTakesTargetFromTextAndFitsTheCentredText() {
        QCOMPARE(m_link->GetTarget(), QString("http://192.168.1.88:80"));
        QCOMPARE(m_link->toolTip(), m_link->GetTarget());
        QVERIFY(m_link->font().underline());
        const QFontMetrics metrics(m_link->font());
        QCOMPARE(m_link->width(), metrics.horizontalAdvance(m_link->text()));
        QCOMPARE(m_link->height(), metrics.height());
        // The link shrinks to its text and keeps the centre of its old rectangle, within one pixel
        // for rounding when the width left over is odd.
        QVERIFY(std::abs(m_link->geometry().center().x() - QRect(50, 50, 300, 30).center().x()) <=
                1);
        QCOMPARE(m_link->y(), 50);  // top-aligned text keeps the top
    }

    // Focus shows the active colour, and losing it returns to the link colour while the link is
    // unvisited. A press takes focus, the release opens the target once, and the visited colour
    // appears only after focus leaves.
    void coloursFollowFocusPressAndVisit() {
        QCOMPARE(Shown(), kLink);
        SendMouse(m_link, QEvent::MouseMove, QPoint(2, 2), Qt::NoButton, Qt::NoButton);
        QCOMPARE(Shown(), kLink);  // the default style has no hover colour
        m_link->setFocus();
        QCOMPARE(Shown(), kActive);
        m_other->setFocus();
        QCOMPARE(Shown(), kLink);
        SendMouse(m_link, QEvent::MouseButtonPress, QPoint(2, 2));
        QVERIFY(m_link->hasFocus());
        QCOMPARE(Shown(), kActive);
        SendMouse(m_link, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(m_opened, (std::vector<std::string>{"http://192.168.1.88:80"}));
        QCOMPARE(Shown(), kActive);
        m_other->setFocus();
        QCOMPARE(Shown(), kVisited);
    }

    void releaseAfterLeavingOpensNothing() {
        // The button comes up at y 60, below the link, so nothing opens, though the press has
        // already given the link focus.
        Click(QPoint(2, 2), QPoint(2, 60));
        QVERIFY(m_opened.empty());
        QVERIFY(m_link->hasFocus());
        QCOMPARE(Shown(), kActive);
    }

    void spaceKeyOpensWhenFocused() {
        m_link->setFocus();
        QTest::keyClick(m_link, Qt::Key_Space);
        // Space opens the target as a click does and marks the link visited.
        QCOMPARE(m_opened.size(), size_t(1));
        QVERIFY(m_link->IsVisited());
    }

    void refusedOpenLeavesTheLinkUnvisited_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("desktopAccepts");
        QTest::newRow("desktop fails") << "http://10.0.0.2:81" << false;
        // In one row the desktop refuses a web address; in the other the target is not a web
        // address, and it is never handed to the handler.
        QTest::newRow("not a web address") << "file:///etc/passwd" << true;
    }
    void refusedOpenLeavesTheLinkUnvisited() {
        QFETCH(QString, target);
        QFETCH(bool, desktopAccepts);
        m_desktopAccepts = desktopAccepts;
        m_link->SetTarget(target);
        Click(QPoint(2, 2), QPoint(2, 2));
        QVERIFY(!m_link->IsVisited());
        if (!desktopAccepts) QCOMPARE(m_opened.size(), size_t(1));
        if (desktopAccepts) QVERIFY(m_opened.empty());
    }

    void changeLinkStyle() {
        const unsigned before = m_link->GetLinkStyle();
        // Taking the underline away and adding it back leaves the style as it was, and the call
        // returns 0.
        QCOMPARE(m_link->ChangeLinkStyle(CHyperLink::kLinkUnderline, CHyperLink::kLinkUnderline),
                 0);
        QCOMPARE(m_link->GetLinkStyle(), before);
        QVERIFY(m_link->font().underline());

        QCOMPARE(m_link->ChangeLinkStyle(CHyperLink::kLinkUnderline, CHyperLink::kLinkHoverColour),
                 1);
        QVERIFY(!m_link->font().underline());
        SendMouse(m_link, QEvent::MouseMove, QPoint(2, 2), Qt::NoButton, Qt::NoButton);
        QCOMPARE(Shown(), kHover);
        // Moving to y 90, outside the link, ends the hover.
        SendMouse(m_link, QEvent::MouseMove, QPoint(2, 90), Qt::NoButton, Qt::NoButton);
        QCOMPARE(Shown(), kLink);
    }

    void handCursorIsShared() {
        QVERIFY(CHyperLink::GetSharedCursor());
        QCOMPARE(CHyperLink::GetSharedCursor()->shape(), Qt::PointingHandCursor);
        // The enter event makes the link use the pointing-hand cursor.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), m_link->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(m_link, &enter);
        QCOMPARE(m_link->cursor().shape(), Qt::PointingHandCursor);
    }
};

QTEST_MAIN(HyperLinkTest)
#include "hyperlink_test.moc"
