/*
 * Turns a QTreeView into a flat report list over the member model m_rows and a CSkinHeaderCtrl
 * header. The public methods wrap the model and the selection model in a row-number interface that
 * uses -1 for no row. paintEvent paints through CHiMemDC: the damaged area is filled dark,
 * drawTree calls the overridden drawRow for each visible row, and the focus frame is drawn last.
 * m_dwExStyle chooses grid lines and whether a selection takes whole rows. Mouse releases, double
 * clicks and the keyboard menu request come out as signals that carry the row hit.
 */
#include "controls/MyListCtrl.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "controls/HiMemDC.h"
#include "controls/SkinHeaderCtrl.h"

namespace {

const QColor kListBackground(69, 69, 69);
const QColor kGridColour(100, 100, 100);
constexpr int kCellPadding = 4;
constexpr int kMarkWidth = 3;
const QColor kFocusColour(230, 230, 230);

}  // namespace

// The header is created with this widget as its parent and handed to the view before the model is
// set.
CMyListCtrl::CMyListCtrl(QWidget* parent) : QTreeView(parent), m_header(new CSkinHeaderCtrl(this)) {
    setHeader(m_header);
    setModel(&m_rows);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Uniform row heights let the view place rows without measuring each one.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells, not rows, are selected until SetExtendedStyle sets kFullRowSelect.
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The rows follow the thumb while it is dragged, not only when it is let go.
    verticalScrollBar()->setTracking(true);
    horizontalScrollBar()->setTracking(true);
    // Every paint covers the whole damaged area, so nothing needs erasing first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void CMyListCtrl::focusInEvent(QFocusEvent* e) {
    QTreeView::focusInEvent(e);
    viewport()->update();  // the focus mark
}

void CMyListCtrl::focusOutEvent(QFocusEvent* e) {
    QTreeView::focusOutEvent(e);
    viewport()->update();
}

int CMyListCtrl::InsertColumn(int column, const QString& title, Qt::Alignment alignment,
                              int width) {
    // The width goes to the column index the model returns, which may differ from the one asked
    // for. A negative width becomes 0.
    column = m_rows.InsertColumn(column, title, alignment);
    m_header->resizeSection(column, std::max(width, 0));
    return column;
}

void CMyListCtrl::SetColumnWidth(int column, int width) {
    m_header->resizeSection(column, std::max(width, 0));
}

int CMyListCtrl::GetColumnWidth(int column) const {
    return m_header->sectionSize(column);
}

int CMyListCtrl::InsertItem(int row, const QString& text) {
    return m_rows.InsertRow(row, text);
}

void CMyListCtrl::SetRowNumbers(bool numbered) {
    m_rows.SetRowNumbers(numbered);
}

bool CMyListCtrl::SetItemText(int row, int column, const QString& text) {
    return m_rows.SetText(row, column, text);
}

QString CMyListCtrl::GetItemText(int row, int column) const {
    return m_rows.Text(row, column);
}

bool CMyListCtrl::SetItemMark(int row, const QColor& colour, const QString& toolTip) {
    return m_rows.SetMark(row, colour, toolTip);
}

QColor CMyListCtrl::GetItemMark(int row) const {
    return m_rows.Mark(row);
}

int CMyListCtrl::GetItemCount() const {
    return m_rows.rowCount();
}

void CMyListCtrl::DeleteAllItems() {
    m_rows.Clear();
}

void CMyListCtrl::SetExtendedSelection(bool extended) {
    setSelectionMode(extended ? QAbstractItemView::ExtendedSelection
                              : QAbstractItemView::SingleSelection);
}

int CMyListCtrl::GetSelectionMark() const {
    const QModelIndex current = currentIndex();
    // Example: rows 2 and 5 selected. If the current row is 5 the result is 5; if the current row
    // is 7 (not selected) the result is 2.
    if (current.isValid() && selectionModel()->isSelected(current)) return current.row();
    const std::vector<int> rows = GetSelectedRows();
    return rows.empty() ? -1 : rows.front();
}

QItemSelectionModel::SelectionFlags CMyListCtrl::RowFlags() const {
    // Rows widens a selection of column 0 to the whole row. NoUpdate adds no bits, so only the
    // column-0 cell is selected.
    return selectionBehavior() == QAbstractItemView::SelectRows ? QItemSelectionModel::Rows
                                                                : QItemSelectionModel::NoUpdate;
}

void CMyListCtrl::SetSelectionMark(int row) {
    if (row < 0 || row >= m_rows.rowCount()) {
        // Any out-of-range row, -1 included, clears both the selection and the current index.
        selectionModel()->clear();
        return;
    }
    selectionModel()->setCurrentIndex(m_rows.index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | RowFlags());
}

void CMyListCtrl::AddToSelection(int row) {
    // In single selection, adding a row replaces the selection.
    if (selectionMode() != QAbstractItemView::ExtendedSelection) {
        SetSelectionMark(row);
        return;
    }
    if (row < 0 || row >= m_rows.rowCount()) return;
    const QModelIndex index = m_rows.index(row, 0);
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isSelected(current))
        selectionModel()->select(index, QItemSelectionModel::Select | RowFlags());
    else
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | RowFlags());
}

std::vector<int> CMyListCtrl::GetSelectedRows() const {
    std::vector<int> rows;
    // selectedIndexes lists every selected cell, so a three-column row can appear three times.
    // Sorting and unique fold the list, for example [5, 2, 5, 2] into [2, 5].
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int CMyListCtrl::RowAt(const QPoint& viewportPoint) const {
    return indexAt(viewportPoint).row();
}

int CMyListCtrl::HitTest(const QPoint& point) const {
    // The viewport is offset from the widget by the header and the frame, so the point is mapped
    // before the lookup.
    return RowAt(viewport()->mapFrom(this, point));
}

void CMyListCtrl::SetExtendedStyle(unsigned styles) {
    m_dwExStyle = styles;
    setSelectionBehavior((styles & kFullRowSelect) ? QAbstractItemView::SelectRows
                                                   : QAbstractItemView::SelectItems);
    viewport()->update();
}

void CMyListCtrl::SetBkColor(const QColor& colour) {
    QPalette colours = palette();
    colours.setColor(QPalette::Base, colour);
    setPalette(colours);
}

void CMyListCtrl::SetTextBkColor(const QColor& colour) {
    // An invalid colour (the default) leaves rows unfilled over the list background.
    m_crTextBk = colour;
    viewport()->update();
}

void CMyListCtrl::SetTextColor(const QColor& colour) {
    QPalette colours = palette();
    // drawRow reads QPalette::Text from the option's palette for cells that are neither selected
    // nor marked.
    colours.setColor(QPalette::Text, colour);
    setPalette(colours);
}

void CMyListCtrl::paintEvent(QPaintEvent* e) {
    QPainter target(viewport());
    // The fill comes first, so drawRow paints only what differs. The focus frame drawn below uses
    // the same painter and lands on top before the destructor copies everything out.
    CHiMemDC memory(target, e->rect(), kListBackground);
    drawTree(&memory.Painter(), e->region());
    // The focus mark: a light frame round the rows and a dotted one round the current row, right
    // of the rows' marks.
    if (!hasFocus()) return;
    QPainter& painter = memory.Painter();
    painter.setPen(kFocusColour);
    // Shrinking by one pixel keeps the right and bottom lines of the 1-pixel pen inside the
    // viewport.
    painter.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return;
    const QRect row = visualRect(m_rows.index(current.row(), 0));
    painter.setPen(QPen(kFocusColour, 1, Qt::DotLine));
    painter.drawRect(
        QRect(kMarkWidth + 1, row.top(), viewport()->width() - kMarkWidth - 3, row.height() - 2));
}

// Rows are drawn here rather than by the item delegate: a list that grows by one row per
// answer repaints often, and plain text drawing costs a tenth of the delegate's.
void CMyListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    if (m_crTextBk.isValid()) painter->fillRect(option.rect, m_crTextBk);
    const QFontMetrics metrics(option.font);
    const QPalette& colours = option.palette;
    const QColor mark = m_rows.Mark(index.row());
    painter->save();
    painter->setFont(option.font);
    // Columns are walked in visual order and mapped to logical ones, so moved columns draw where
    // they show. sectionViewportPosition already accounts for horizontal scrolling.
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int column = m_header->logicalIndex(visual);
        if (m_header->isSectionHidden(column)) continue;
        const QModelIndex cell = m_rows.index(index.row(), column);
        const QRect area(m_header->sectionViewportPosition(column), option.rect.top(),
                         m_header->sectionSize(column), option.rect.height());
        const bool selected = selectionModel()->isSelected(cell);
        if (selected) painter->fillRect(area, colours.brush(QPalette::Highlight));
        // The mark sits in the first column; on a selected row its text keeps the highlight's
        // colour, which the mark's colour would not stand out on.
        const bool marked = mark.isValid() && column == 0;
        // The stripe is 3 pixels wide and stops one pixel short of the bottom, which is left for
        // the grid line.
        if (marked) painter->fillRect(area.x(), area.y(), kMarkWidth, area.height() - 1, mark);
        painter->setPen(marked && !selected
                            ? mark
                            : colours.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // 4 pixels of padding on each side; an 80-wide column leaves 72 pixels, and longer text is
        // cut with an ellipsis.
        const QRect text = area.adjusted(kCellPadding, 0, -kCellPadding, 0);
        // A cell with no alignment value gives 0, which draws at the top-left.
        const auto alignment = Qt::Alignment(cell.data(Qt::TextAlignmentRole).toInt());
        painter->drawText(
            text, alignment | Qt::TextSingleLine,
            metrics.elidedText(m_rows.Text(index.row(), column), Qt::ElideRight, text.width()));
        if (m_dwExStyle & kGridLines) {
            painter->setPen(kGridColour);
            // Each cell draws only its right and bottom edges; its left and top come from its
            // neighbours.
            painter->drawLine(area.right(), area.top(), area.right(), area.bottom());
            painter->drawLine(area.left(), area.bottom(), area.right(), area.bottom());
        }
    }
    // Restores the pen and font saved above, so drawTree's painter is handed back unchanged.
    painter->restore();
}

void CMyListCtrl::mouseReleaseEvent(QMouseEvent* e) {
    // The base class runs first, so the selection has moved before the signals go out. A release
    // below the rows sends -1.
    QTreeView::mouseReleaseEvent(e);
    const int row = RowAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton) emit ItemClicked(row);
    if (e->button() == Qt::RightButton) emit ItemRightClicked(row);
}

void CMyListCtrl::contextMenuEvent(QContextMenuEvent* e) {
    // A right click is told on its release (ItemRightClicked); here only the keyboard asks.
    const int row = GetSelectionMark();
    // Mouse requests go to the base class. A keyboard request goes there too when no row is
    // selected.
    if (e->reason() != QContextMenuEvent::Keyboard || row < 0) {
        QTreeView::contextMenuEvent(e);
        return;
    }
    const QRect rect = visualRect(model()->index(row, 0));
    // The corner is the bottom-right of the row's first cell, mapped to the screen.
    emit ItemMenuKey(row, viewport()->mapToGlobal(QPoint(rect.right(), rect.bottom())));
    e->accept();
}

void CMyListCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
    QTreeView::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton) emit ItemDoubleClicked(RowAt(e->position().toPoint()));
}
