/*
 * Tests the list control as the device list page sets it up: three centred columns 50, 80 and 80
 * pixels wide under a skinned header, on a grey background with white text. Before each test, init
 * builds a fresh page and list, and cleanup deletes them afterwards. The tests cover the empty
 * list's pixels and its focus frame, the header's ellipsis, the row and cell functions with their
 * click signals, single and extended selection, insertion among selected rows, which columns the
 * user may resize, live scrolling while the thumb is dragged, and the off-screen painter.
 */
#include <QPicture>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QtTest>

#include "controls/HiMemDC.h"
#include "controls/MyListCtrl.h"
#include "controls/SkinHeaderCtrl.h"
#include "pixels.h"
#include "res/bitmaps.h"

namespace {

// Used for both the list background and the text background, so an empty list is this colour
// throughout.
const QColor kListGrey(69, 69, 69);
// Far wider than the 80-pixel column it is given, so the header has to shorten it.
const QString kLongTitle = "A column title far too long for its column";

// A list set up as the device list page does it.
CMyListCtrl* DarkList(QWidget* page) {
    auto* list = new CMyListCtrl(page);
    list->setGeometry(0, 0, 400, 200);
    list->SetExtendedStyle(CMyListCtrl::kGridLines | CMyListCtrl::kFullRowSelect);
    list->SetBkColor(kListGrey);
    list->SetTextBkColor(kListGrey);
    list->SetTextColor(Qt::white);
    // The column edges fall at x 50, 130 and 210.
    list->InsertColumn(0, "NO", Qt::AlignHCenter, 50);
    list->InsertColumn(1, "IP Address", Qt::AlignHCenter, 80);
    list->InsertColumn(2, kLongTitle, Qt::AlignHCenter, 80);
    return list;
}

// Column 0 reads 1, 2, 3 and so on; column 1 gets an address text wider than its 80 pixels, for
// the tests of sizing to contents.
void AppendRows(CMyListCtrl* list, int count) {
    for (int i = 0; i < count; ++i) {
        const int row = list->InsertItem(list->GetItemCount(), QString::number(i + 1));
        list->SetItemText(row, 1, QString("192.168.100.%1 a long address text").arg(i));
    }
}

}  // namespace

class ListCtrlTest : public QObject {
    Q_OBJECT
    QWidget* m_page = nullptr;
    CMyListCtrl* m_list = nullptr;

private slots:
    void init() {
        m_page = new QWidget;
        m_page->resize(420, 220);
        m_list = DarkList(m_page);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
    }
    void cleanup() { delete m_page; }

    void emptyListIsPlainGreyUnderTheSkinnedHeader() {
        m_list->clearFocus();  // no focus mark
        const QImage rows = Grab(m_list->viewport());
        for (int y = 0; y < rows.height(); ++y)
            for (int x = 0; x < rows.width(); ++x) QCOMPARE(At(rows, x, y), kListGrey);

        const QImage header = Grab(m_list->Header()->viewport());
        const QImage skin = LoadBitmap(139).toImage();
        // The header takes its height from the skin bitmap.
        QCOMPARE(m_list->Header()->height(), skin.height());
        QCOMPARE(header.pixel(50, 12), skin.pixel(0, 12));  // separator at column 1's left edge
        QCOMPARE(header.pixel(4, 22), skin.pixel(3, 22));   // the skin's body
        // "IP Address" shows in white inside column 1.
        QVERIFY(HasColour(header, Qt::white, QRect(52, 2, 76, 18)));
        QRect title;  // the white of "NO", which sits in the middle of its 50-pixel column
        for (int y = 0; y < header.height(); ++y)
            for (int x = 0; x < 50; ++x)
                if (header.pixel(x, y) == qRgb(255, 255, 255)) title |= QRect(x, y, 1, 1);
        QVERIFY(title.isValid());
        // The left margin of the white in column 0 and its right margin up to x 49 differ by at
        // most 2, so "NO" is centred.
        QVERIFY(std::abs(title.left() - (49 - title.right())) <= 2);
        QVERIFY(!HasColour(header, Qt::white, QRect(211, 0, 189, 24)));  // nothing past the columns
    }

    // The list with the keyboard is framed in a light line; without it, the grey stays plain.
    void theFocusIsFramed() {
        m_list->clearFocus();
        const QImage plain = Grab(m_list->viewport());
        m_list->setFocus();
        QVERIFY(m_list->hasFocus());
        const QImage focused = Grab(m_list->viewport());
        const QColor light(230, 230, 230);
        const int bottom = focused.height() - 1, right = focused.width() - 1;
        // One point each on the left, bottom and right edges of the rows area; the light line must
        // be there with focus and absent without it.
        for (QPoint edge : {QPoint(0, bottom / 2), QPoint(right / 2, bottom), QPoint(right, 5)}) {
            QCOMPARE(At(focused, edge.x(), edge.y()), light);
            QCOMPARE(At(plain, edge.x(), edge.y()), kListGrey);
        }
    }

    void longTitleEndsInAnEllipsis() {
        const QString shown = m_list->Header()->DisplayedTitle(2);
        // The shown title ends in U+2026, the horizontal ellipsis, and the text before it is the
        // start of the full title.
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(kLongTitle.startsWith(shown.chopped(1)));
        // A title that fits is shown whole.
        QCOMPARE(m_list->Header()->DisplayedTitle(0), QString("NO"));
    }

    void rowsTextsHitTestAndNotifications() {
        AppendRows(m_list, 3);
        m_list->InsertItem(0, "top");  // the WiFi page puts new rows on top
        QCOMPARE(m_list->GetItemCount(), 4);
        QCOMPARE(m_list->GetItemText(0, 0), QString("top"));
        // Inserting "top" at row 0 moved the appended rows down by one, so row 3 holds the third
        // address.
        QCOMPARE(m_list->GetItemText(3, 1), QString("192.168.100.2 a long address text"));
        // A row out of range reads as empty text, and a column past the three makes SetItemText
        // fail.
        QCOMPARE(m_list->GetItemText(9, 0), QString());
        QVERIFY(!m_list->SetItemText(1, 7, "x"));

        QSignalSpy clicked(m_list, &CMyListCtrl::ItemClicked);
        QSignalSpy doubleClicked(m_list, &CMyListCtrl::ItemDoubleClicked);
        QSignalSpy rightClicked(m_list, &CMyListCtrl::ItemRightClicked);
        QWidget* rows = m_list->viewport();
        const QRect row2 = m_list->visualRect(m_list->model()->index(2, 0));
        const QPoint below(20, rows->height() - 5);
        // HitTest takes a point in the list's own coordinates, so points in the rows area are
        // mapped first; the empty space below the last row gives -1.
        QCOMPARE(m_list->HitTest(rows->mapTo(m_list, row2.center())), 2);
        QCOMPARE(m_list->HitTest(rows->mapTo(m_list, below)), -1);

        QTest::mouseClick(rows, Qt::LeftButton, {}, row2.center());
        // A click reports its row and makes that row the selection mark.
        QCOMPARE(clicked.takeFirst().at(0).toInt(), 2);
        QCOMPARE(m_list->GetSelectionMark(), 2);
        QTest::keyClick(m_list, Qt::Key_Down);
        QCOMPARE(clicked.count(), 0);  // the keyboard chooses nothing
        QTest::mouseDClick(rows, Qt::LeftButton, {}, below);
        // A double-click on empty space is still reported, with row -1.
        QCOMPARE(doubleClicked.takeFirst().at(0).toInt(), -1);
        QTest::mouseClick(rows, Qt::RightButton, {}, row2.center());
        QCOMPARE(rightClicked.takeFirst().at(0).toInt(), 2);

        m_list->DeleteAllItems();
        QCOMPARE(m_list->GetItemCount(), 0);
        // Clearing the rows also clears the mark.
        QCOMPARE(m_list->GetSelectionMark(), -1);
    }

    // One row at a time unless the list is told otherwise (the WiFi page's list stays so);
    // with several, the selection mark stays on a selected row.
    void aListTakesSeveralRowsOnlyWhenToldTo() {
        AppendRows(m_list, 4);
        QWidget* rows = m_list->viewport();
        const auto click = [&](int row, Qt::KeyboardModifiers modifiers = {}) {
            const QRect rect = m_list->visualRect(m_list->model()->index(row, 1));
            QTest::mouseClick(rows, Qt::LeftButton, modifiers, rect.center());
        };
        click(1);
        click(3, Qt::ControlModifier);
        // With the default single selection, a Ctrl-click and Ctrl+A leave only the last clicked
        // row selected.
        QTest::keyClick(m_list, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(m_list->GetSelectedRows(), std::vector<int>{3});
        QCOMPARE(m_list->GetSelectionMark(), 3);

        // After the switch, a click on 3 and a Ctrl-click on 1 select both rows, and the mark
        // follows the current row, which is 1.
        m_list->SetExtendedSelection(true);
        click(3);
        click(1, Qt::ControlModifier);
        QCOMPARE(m_list->GetSelectedRows(), (std::vector<int>{1, 3}));
        QCOMPARE(m_list->GetSelectionMark(), 1);
        click(1, Qt::ControlModifier);  // the current row off: the mark moves to one still on
        QCOMPARE(m_list->GetSelectionMark(), 3);
        m_list->AddToSelection(0);  // current, as the current row is not selected
        QCOMPARE(m_list->GetSelectedRows(), (std::vector<int>{0, 3}));
        QCOMPARE(m_list->GetSelectionMark(), 0);
        // Adding a row while the current row is still selected leaves the mark where it is.
        m_list->AddToSelection(2);
        QCOMPARE(m_list->GetSelectedRows(), (std::vector<int>{0, 2, 3}));
        QCOMPARE(m_list->GetSelectionMark(), 0);
        // Setting the mark replaces the whole selection with that one row, and -1 clears it.
        m_list->SetSelectionMark(2);
        QCOMPARE(m_list->GetSelectedRows(), std::vector<int>{2});
        m_list->SetSelectionMark(-1);
        QCOMPARE(m_list->GetSelectionMark(), -1);
        QVERIFY(m_list->GetSelectedRows().empty());
    }

    // Rows inserted among others, as answers come in out of order: the selection and the
    // current row stay on their rows, and numbered rows read 1, 2, 3 ... from the top.
    void rowsInsertedAmongSelectedOnesMoveNoChoice() {
        m_list->SetExtendedSelection(true);
        m_list->SetRowNumbers(true);
        AppendRows(m_list, 3);
        m_list->SetSelectionMark(0);
        m_list->AddToSelection(2);
        // Traced: the selection starts as {0, 2}; the insert at 0 makes it {1, 3}, the insert at 2
        // makes it {1, 4}, and the insert at 5 comes after both. The mark follows row 0 to row 1.
        for (int row : {0, 2, 5}) m_list->InsertItem(row, "ignored");
        QCOMPARE(m_list->GetSelectedRows(), (std::vector<int>{1, 4}));
        QCOMPARE(m_list->GetSelectionMark(), 1);
        for (int row = 0; row < m_list->GetItemCount(); ++row)
            QCOMPARE(m_list->GetItemText(row, 0), QString::number(row + 1));
        // Row 1 is the first row appended, now just below the row inserted at 0.
        QCOMPARE(m_list->GetItemText(1, 1), QString("192.168.100.0 a long address text"));
    }

    void onlyColumnZeroResistsTheUsersResizing() {
        AppendRows(m_list, 5);
        QWidget* header = m_list->Header()->viewport();
        // Presses on the header at x from, moves to x to and releases, as a user drags a column
        // edge.
        auto drag = [&](int from, int to) {
            SendMouse(header, QEvent::MouseButtonPress, QPoint(from, 10));
            SendMouse(header, QEvent::MouseMove, QPoint(to, 10), Qt::NoButton);
            SendMouse(header, QEvent::MouseButtonRelease, QPoint(to, 10), Qt::LeftButton,
                      Qt::NoButton);
        };
        // Press, release, double-click, release: the order in which a real double-click arrives.
        auto doubleClick = [&](int x) {
            SendMouse(header, QEvent::MouseButtonPress, QPoint(x, 10));
            SendMouse(header, QEvent::MouseButtonRelease, QPoint(x, 10), Qt::LeftButton,
                      Qt::NoButton);
            SendMouse(header, QEvent::MouseButtonDblClick, QPoint(x, 10));
            SendMouse(header, QEvent::MouseButtonRelease, QPoint(x, 10), Qt::LeftButton,
                      Qt::NoButton);
        };
        // Column 0's right edge is at 50; dragging it leaves the width unchanged, and so does a
        // double-click there.
        drag(49, 90);
        QCOMPARE(m_list->GetColumnWidth(0), 50);
        doubleClick(49);
        QCOMPARE(m_list->GetColumnWidth(0), 50);

        drag(129, 150);
        // Column 1's edge at 130 dragged 21 pixels to the right gives 80 + 21 = 101.
        QCOMPARE(m_list->GetColumnWidth(1), 101);
        // After that drag the edge lies near 150, where a double-click fits the column to its
        // widest text.
        doubleClick(150);
        QVERIFY(m_list->GetColumnWidth(1) > 150);  // sized to the long addresses
    }

    void draggingTheThumbScrollsTheRowsAsItMoves() {
        AppendRows(m_list, 200);
        QScrollBar* bar = m_list->verticalScrollBar();
        // The scroll bar appears only once the list has laid out its 200 rows, so the test waits
        // for it.
        QTRY_VERIFY(bar->isVisible());
        // The option is filled from the bar so that the style can report where it draws the thumb.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        option.subControls = QStyle::SC_All;
        const QPoint thumb =
            bar->style()
                ->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar)
                .center();
        QCOMPARE(m_list->indexAt(QPoint(5, 5)).row(), 0);
        SendMouse(bar, QEvent::MouseButtonPress, thumb);
        SendMouse(bar, QEvent::MouseMove, thumb + QPoint(0, 40), Qt::NoButton);
        QVERIFY(bar->isSliderDown());
        // The button is still down after the 40-pixel move, yet the bar has already moved and the
        // rows shown have scrolled past row 10, all before any release.
        QVERIFY(bar->value() > 0);
        QVERIFY(m_list->indexAt(QPoint(5, 5)).row() > 10);
        SendMouse(bar, QEvent::MouseButtonRelease, thumb + QPoint(0, 40), Qt::LeftButton,
                  Qt::NoButton);
    }

    void memoryPainterPutsItsPictureInPlace() {
        QImage target(20, 20, QImage::Format_RGB32);
        target.fill(Qt::black);
        {
            QPainter painter(&target);
            // The memory painter covers (5, 5) to (14, 14) and starts from red; its drawing uses
            // the target's coordinates.
            CHiMemDC memory(painter, QRect(5, 5, 10, 10), Qt::red);
            QVERIFY(memory.IsOffScreen());
            memory.Painter().fillRect(QRect(6, 6, 2, 2), Qt::green);
            QCOMPARE(target.pixelColor(6, 6), QColor(Qt::black));  // nothing before the end
        }
        // At the end of the scope the buffer is copied in: the green square lands where it was
        // drawn, the rest of the rectangle is red, and pixels outside it stay black.
        QCOMPARE(target.pixelColor(6, 6), QColor(Qt::green));
        QCOMPARE(target.pixelColor(5, 5), QColor(Qt::red));
        QCOMPARE(target.pixelColor(14, 14), QColor(Qt::red));
        QCOMPARE(target.pixelColor(4, 4), QColor(Qt::black));
        QCOMPARE(target.pixelColor(15, 15), QColor(Qt::black));

        QPicture picture;
        QPainter recorder(&picture);
        // A painter recording a picture gets no off-screen buffer, so the memory painter draws
        // straight through it.
        CHiMemDC direct(recorder, QRect(0, 0, 4, 4), Qt::red);
        QVERIFY(!direct.IsOffScreen());
    }
};

QTEST_MAIN(ListCtrlTest)
#include "list_ctrl_test.moc"
