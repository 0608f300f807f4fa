#include "controls/list_rows_model.h"

#include <QFontMetrics>
#include <algorithm>

int ListRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ListRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ListRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return m_rows[index.row()][index.column()].text;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[index.column()].alignment | Qt::AlignVCenter);
    return {};
}

QVariant ListRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size()) return {};
    if (role == Qt::DisplayRole) return m_columns[section].title;
    return {};
}

int ListRowsModel::InsertColumn(int column, const QString& title, Qt::Alignment alignment) {
    column = std::clamp(column, 0, int(m_columns.size()));
    beginInsertColumns({}, column, column);
    m_columns.insert(column, Column{title, alignment});
    for (QList<Cell>& row : m_rows) row.insert(column, Cell{});
    endInsertColumns();
    return column;
}

int ListRowsModel::InsertRow(int row, const QString& text) {
    row = std::clamp(row, 0, int(m_rows.size()));
    QList<Cell> cells(m_columns.size());
    if (!cells.isEmpty()) cells[0].text = text;
    beginInsertRows({}, row, row);
    m_rows.insert(row, std::move(cells));
    endInsertRows();
    return row;
}

bool ListRowsModel::SetText(int row, int column, const QString& text) {
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size()) return false;
    m_rows[row][column] = Cell{text};
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
    return true;
}

QString ListRowsModel::Text(int row, int column) const {
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size()) return {};
    return m_rows[row][column].text;
}

int ListRowsModel::TextWidth(int row, int column, const QFont& font) const {
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size()) return 0;
    if (font != m_measuredIn) {
        for (const QList<Cell>& cells : m_rows)
            for (const Cell& cell : cells) cell.width = -1;
        m_measuredIn = font;
    }
    const Cell& cell = m_rows[row][column];
    if (cell.width < 0) cell.width = QFontMetrics(font).horizontalAdvance(cell.text);
    return cell.width;
}

void ListRowsModel::Clear() {
    beginResetModel();
    m_rows.clear();
    endResetModel();
}
