#pragma once

// The rows of a report list: texts by row and column, column titles and alignments, and per row
// an optional mark colour and tooltip. Appending a row costs one small vector of texts.

#include <QAbstractTableModel>
#include <QColor>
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
    // true: column 0 shows each row's number from 1, whatever text it was given, so that a row
    // inserted among others renumbers none of them.
    void SetRowNumbers(bool numbered);
    bool SetText(int row, int column, const QString& text);
    QString Text(int row, int column) const;
    // The colour of the row's mark (invalid: no mark) and its tooltip, on every cell.
    bool SetMark(int row, const QColor& colour, const QString& toolTip);
    QColor Mark(int row) const;
    void Clear();

    // Public only for the toolkit's type information below.
    struct Row {
        QList<QString> cells;  // as wide as the columns
        QColor mark;
        QString toolTip;
    };

private:
    struct Column {
        QString title;
        Qt::Alignment alignment;
    };
    QList<Column> m_columns;
    QList<Row> m_rows;
    bool m_rowNumbers = false;
};

// A row is moved as plain bytes when one is inserted before it, as its members are.
Q_DECLARE_TYPEINFO(ListRowsModel::Row, Q_RELOCATABLE_TYPE);
