#pragma once

// CMyListCtrl: the report list of the pages, on a dark background under a skinned header
// (CSkinHeaderCtrl). Rows are appended cheaply, so a list can take thousands of rows as answers
// arrive. Dragging the scroll thumb moves the rows along with it. One row is selected at a time
// unless the list is told to take several (SetExtendedSelection).

#include <QColor>
#include <QItemSelectionModel>
#include <QTreeView>

#include <vector>

#include "controls/list_rows_model.h"

class CSkinHeaderCtrl;

class CMyListCtrl : public QTreeView {
    Q_OBJECT
public:
    // Extended styles.
    static constexpr unsigned kGridLines = 0x01;
    static constexpr unsigned kFullRowSelect = 0x20;

    explicit CMyListCtrl(QWidget* parent = nullptr);

    int InsertColumn(int column, const QString& title, Qt::Alignment alignment, int width);
    void SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    // Inserts a row before `row` (the row count appends) with `text` in column 0.
    int InsertItem(int row, const QString& text);
    // true: column 0 shows each row's number from 1 (its text is not used), also as the rows
    // move when one is inserted among them.
    void SetRowNumbers(bool numbered);
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    // Marks a row: a stripe of `colour` at the left of its first cell, whose text takes that
    // colour too (an invalid colour: no mark), and `toolTip` over the whole row.
    bool SetItemMark(int row, const QColor& colour, const QString& toolTip);
    QColor GetItemMark(int row) const;
    int GetItemCount() const;
    void DeleteAllItems();
    // false (the default): a click or a key selects one row. true: Ctrl-click toggles a row,
    // Shift-click and Shift with the arrows, Home, End or the page keys extend from the anchor,
    // Ctrl+A selects every row; a plain click or arrow selects one row as before.
    void SetExtendedSelection(bool extended);
    // The current row (the one last clicked or moved to) while it is selected; when it is not,
    // the first selected row; -1 when nothing is selected.
    int GetSelectionMark() const;
    // Selects `row` alone and makes it current; a row out of range selects nothing.
    void SetSelectionMark(int row);
    // Selects `row` beside the rows already selected (alone in a list of single selection); it
    // becomes current only when no selected row is.
    void AddToSelection(int row);
    // Every selected row, ascending.
    std::vector<int> GetSelectedRows() const;
    // The row under `point` (in this widget's coordinates), -1 on no row.
    int HitTest(const QPoint& point) const;

    void SetExtendedStyle(unsigned styles);
    void SetBkColor(const QColor& colour);
    void SetTextBkColor(const QColor& colour);
    void SetTextColor(const QColor& colour);
    CSkinHeaderCtrl* Header() const { return m_header; }

signals:
    // A mouse click, double click or right click on the list, with the row hit (-1 below the
    // rows). The selection itself, however it moves, is the selection model's to report.
    void ItemClicked(int row);
    void ItemDoubleClicked(int row);
    void ItemRightClicked(int row);
    // The menu key (or Shift+F10) with a row selected: `at` is a place for a menu below the
    // row, in screen coordinates.
    void ItemMenuKey(int row, QPoint at);

protected:
    void paintEvent(QPaintEvent* e) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    int RowAt(const QPoint& viewportPoint) const;
    // What a selection of one cell takes in: its whole row on a list of full-row selection.
    QItemSelectionModel::SelectionFlags RowFlags() const;

    ListRowsModel m_rows;
    CSkinHeaderCtrl* m_header;
    unsigned m_dwExStyle = 0;
    QColor m_crTextBk;
};
