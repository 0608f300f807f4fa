/*
 * A flat table model: rows of text cells, titled and aligned columns, and a mark colour with
 * tooltip per row. Every insert, clear or numbering switch goes through the begin/end
 * notifications, so attached views stay in step, while cell and mark edits emit dataChanged over
 * just the cells they touch. All display text passes through Text, which puts row numbers in
 * column 0 when numbering is on.
 */
#include "controls/list_rows_model.h"

#include <algorithm>

int ListRowsModel::rowCount(const QModelIndex& parent) const {
    // Only the invisible root has children; no cell has rows below it.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ListRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ListRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Row& row = m_rows[index.row()];
    // Display goes through Text so that row numbering applies here too.
    if (role == Qt::DisplayRole) return Text(index.row(), index.column());
    if (role == Qt::ToolTipRole && !row.toolTip.isEmpty()) return row.toolTip;
    // Vertical centring is always added to the column's own horizontal alignment.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[index.column()].alignment | Qt::AlignVCenter);
    return {};
}

QVariant ListRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers get nothing, so a view falls back to its own defaults there.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size()) return {};
    if (role == Qt::DisplayRole) return m_columns[section].title;
    return {};
}

int ListRowsModel::InsertColumn(int column, const QString& title, Qt::Alignment alignment) {
    // With 3 columns, 7 becomes 3 (an append) and -2 becomes 0.
    column = std::clamp(column, 0, int(m_columns.size()));
    beginInsertColumns({}, column, column);
    m_columns.insert(column, Column{title, alignment});
    // Every row gets an empty cell at the same place, keeping each row exactly as wide as the
    // columns.
    for (Row& row : m_rows) row.cells.insert(column, QString());
    endInsertColumns();
    return column;
}

int ListRowsModel::InsertRow(int row, const QString& text) {
    row = std::clamp(row, 0, int(m_rows.size()));
    QList<QString> cells(m_columns.size());
    // With no columns yet the row has no cells, so `text` is dropped.
    if (!cells.isEmpty()) cells[0] = text;
    beginInsertRows({}, row, row);
    m_rows.insert(row, Row{std::move(cells), {}, {}});
    endInsertRows();
    return row;
}

bool ListRowsModel::SetText(int row, int column, const QString& text) {
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size()) return false;
    m_rows[row].cells[column] = text;
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
    return true;
}

void ListRowsModel::SetRowNumbers(bool numbered) {
    // A reset, as column 0 of every row may change at once.
    beginResetModel();
    m_rowNumbers = numbered;
    endResetModel();
}

QString ListRowsModel::Text(int row, int column) const {
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size()) return {};
    // Row 0 shows "1"; the stored text is kept and shows again once numbering is off.
    if (m_rowNumbers && column == 0) return QString::number(row + 1);
    return m_rows[row].cells[column];
}

bool ListRowsModel::SetMark(int row, const QColor& colour, const QString& toolTip) {
    if (row < 0 || row >= m_rows.size()) return false;
    m_rows[row].mark = colour;
    m_rows[row].toolTip = toolTip;
    // The whole row is reported, since the mark and tooltip belong to every cell.
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1),
                     {Qt::DisplayRole, Qt::ToolTipRole});
    return true;
}

QColor ListRowsModel::Mark(int row) const {
    return row < 0 || row >= m_rows.size() ? QColor() : m_rows[row].mark;
}

void ListRowsModel::Clear() {
    beginResetModel();
    // Columns and the numbering setting survive; only rows go.
    m_rows.clear();
    endResetModel();
}
