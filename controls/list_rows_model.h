#pragma once

// The rows of a report list: texts by row and column, column titles and alignments. Appending a
// row costs one small vector of texts.

#include <QAbstractTableModel>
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
    void Clear();

private:
    struct Column {
        QString title;
        Qt::Alignment alignment;
    };
    QList<Column> m_columns;
    QList<QList<QString>> m_rows;  // each as wide as the columns
};
