/*
 * Tests CLayoutRegistry, which moves or stretches registered controls by how much their page's
 * client area changed since the last recorded size. Each axis follows its two edge flags: with
 * neither, the control moves by half the change; with the far edge alone it moves by the whole
 * change; with the near edge alone it stays; with both it stretches. RecordClient must give the
 * starting client rectangle before the first OnSize, which Page's constructor does.
 */
#include "platform/layout_registry.h"

#include <QTest>
#include <QWidget>

#include "platform/dialog_builder.h"

namespace {

constexpr int kControlId = 1014;
const QRect kStart(50, 40, 100, 30);

struct Page {
    QWidget widget;
    QWidget* control;
    CLayoutRegistry registry;

    Page() {
        widget.resize(400, 300);
        control = new QWidget(&widget);
        SetControlId(control, kControlId);
        control->setGeometry(kStart);
        registry.RecordClient(widget.rect());
    }
    // The widget is resized before OnSize is called, so the registry reads the new rectangle from
    // the widget itself.
    void ResizeTo(QSize size) {
        widget.resize(size);
        registry.OnSize(&widget);
    }
};

}  // namespace

class LayoutRegistryTest : public QObject {
    Q_OBJECT

private slots:
    void movesAndStretchesByTheChange_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<QRect>("expected");
        const int top = LAYOUT_TOP, left = LAYOUT_LEFT, right = LAYOUT_RIGHT;
        const int bottom = LAYOUT_BOTTOM;
        auto row = [](const char* name, int flags, QList<QSize> sizes, QRect expected) {
            QTest::newRow(name) << flags << sizes << expected;
        };
        // Half of a 100-pixel growth is 50, so x goes from 50 to 100.
        row("grow 100, no flags: moves half", top, {{500, 300}}, {100, 40, 100, 30});
        row("grow 100, right: moves all", top | right, {{500, 300}}, {150, 40, 100, 30});
        row("grow 100, left+right: stretches", top | left | right, {{500, 300}}, {50, 40, 200, 30});
        row("grow 100, left: stays", top | left, {{500, 300}}, kStart);
        // 101 halves to 50 by integer division, the same move as a growth of 100.
        row("grow 101, no flags: 50", top, {{501, 300}}, {100, 40, 100, 30});
        // -101 halves to -50, because division truncates toward zero, taking x from 50 to 0.
        row("shrink 101, no flags: -50", top, {{299, 300}}, {0, 40, 100, 30});
        // Each OnSize halves only its own change of 1, which gives 0, so the remainders are
        // dropped rather than summed. A single change of 2 does move the control by 1.
        row("two growths of 1: stays", top, {{401, 300}, {402, 300}}, kStart);
        row("one growth of 2: moves 1", top, {{402, 300}}, {51, 40, 100, 30});
        row("grow 100 high, no flags", left, {{400, 400}}, {50, 90, 100, 30});
        row("grow 100 high, bottom", left | bottom, {{400, 400}}, {50, 140, 100, 30});
        row("grow 100 high, top+bottom", left | top | bottom, {{400, 400}}, {50, 40, 100, 130});
        // 15 sets all four flags: growing 50 wider and 20 higher stretches 100 by 30 into 150 by
        // 50.
        row("both ways, all flags", 15, {{450, 320}}, {50, 40, 150, 50});
        row("minimise and restore", 15, {{0, 0}, {1, 300}, {400, 1}, {400, 300}}, kStart);
        row("minimised then larger", 15, {{0, 0}, {500, 300}}, {50, 40, 200, 30});
        // 100 wide shrunk by 150 would be -50: the window system makes it 0, and it grows
        // from 0 when the page grows back.
        row("stretched below zero", top | left | right, {{250, 300}}, {50, 40, 0, 30});
        row("below zero and back", top | left | right, {{250, 300}, {400, 300}}, {50, 40, 150, 30});
    }
    void movesAndStretchesByTheChange() {
        QFETCH(int, flags);
        QFETCH(QList<QSize>, sizes);
        QFETCH(QRect, expected);
        Page page;
        page.registry.RegisterLayout(kControlId, flags);
        for (QSize size : sizes) page.ResizeTo(size);
        QCOMPARE(page.control->geometry(), expected);
        // After every sequence, including the minimised ones, the registry's last client rectangle
        // must match the widget's rectangle.
        QCOMPARE(page.registry.m_rcLastClient, page.widget.rect());
    }

    void unknownAndRemovedEntriesChangeNothing() {
        Page page;
        // An entry for an id that has no control must be skipped without effect.
        page.registry.RegisterLayout(4242, 15);  // no such control
        page.registry.RegisterLayout(kControlId, 15);
        // With only left and top set the control is pinned, so the 100 by 100 growth leaves it at
        // kStart.
        page.registry.RegisterLayout(kControlId, LAYOUT_LEFT | LAYOUT_TOP);  // replaces
        page.ResizeTo({500, 400});
        QCOMPARE(page.control->geometry(), kStart);

        page.registry.RegisterLayout(kControlId, 0);
        page.registry.UnregisterLayout(kControlId);
        // Unregistering an id that no longer has an entry must be harmless.
        page.registry.UnregisterLayout(kControlId);
        page.ResizeTo({600, 500});
        QCOMPARE(page.control->geometry(), kStart);
        // With no entries left, OnSize still records the new client rectangle.
        QCOMPARE(page.registry.m_rcLastClient, QRect(0, 0, 600, 500));
    }
};

QTEST_MAIN(LayoutRegistryTest)
#include "layout_registry_test.moc"
