#pragma once

// CSkinHeaderCtrl: the column header of CMyListCtrl, drawn from the header skin (bitmap 139)
// with a light separator at each column's left edge and the titles in white bold, centred,
// ending in an ellipsis when a column is too narrow. Column 0 keeps the width the page gives
// it: the user can neither drag its divider nor auto-size it with a double click.

#include <QFont>
#include <QHeaderView>
#include <QPixmap>

class CSkinHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    explicit CSkinHeaderCtrl(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The title of a column as painted: cut to an ellipsis when the column is too narrow.
    QString DisplayedTitle(int logical) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void FixFirstColumn();

    QPixmap m_skin;
    QFont m_titleFont;
};
