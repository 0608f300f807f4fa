#pragma once

// The rows of a report list: texts by row and column, column titles and alignments. Appending a
// row costs one small vector; beside its text a cell keeps only its measured width.

#include <QAbstractTableModel>
#include <QFont>
#include <QList>
#include <QString>

class ListRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Inserts a column before `column` (clamped to the ends); returns where it went.
    int InsertColumn(int column, const QString& title, Qt::Alignment alignment);
    // Inserts a row before `row` (clamped to the ends) with `text` in column 0; returns its index.
    int InsertRow(int row, const QString& text);
    bool SetText(int row, int column, const QString& text);
    QString Text(int row, int column) const;
    // The text's width in `font`, measured once per text and font: a list repaints every row
    // in view each time a row arrives, and measuring is the costly part of that.
    int TextWidth(int row, int column, const QFont& font) const;
    void Clear();

private:
    struct Column {
        QString title;
        Qt::Alignment alignment;
    };
    struct Cell {
        QString text;
        mutable int width = -1;  // -1 until measured
    };
    QList<Column> m_columns;
    QList<QList<Cell>> m_rows;  // each as wide as the columns
    mutable QFont m_measuredIn;
};
