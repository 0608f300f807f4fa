#include "controls/SkinHeaderCtrl.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>

#include "controls/HiMemDC.h"
#include "res/bitmaps.h"

namespace {

constexpr int kHeaderSkin = 139;
const QColor kHeaderBackground(47, 47, 47);
const QColor kTitleColour(255, 255, 255);
// The titles' character cell (ascent plus descent). The classic header font filled 18 pixels with a
// narrow face; the desktop's wider sans-serif keeps the short titles inside their columns ("NO" in
// 27 pixels) at a 15-pixel cell.
constexpr int kTitleCellHeight = 15;
constexpr int kTitleInset = 2;

// The system font in bold, as large as fits a character cell of `cellHeight` pixels.
QFont BoldFontForCell(int cellHeight) {
    QFont font = QApplication::font();
    font.setBold(true);
    for (int pixels = cellHeight; pixels > 1; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= cellHeight) break;
    }
    return font;
}

}  // namespace

CSkinHeaderCtrl::CSkinHeaderCtrl(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent),
      m_skin(LoadBitmap(kHeaderSkin)),
      m_titleFont(BoldFontForCell(kTitleCellHeight)) {
    setSectionsMovable(false);
    setSectionsClickable(false);
    setStretchLastSection(false);
    setHighlightSections(false);
    connect(this, &QHeaderView::sectionCountChanged, this, &CSkinHeaderCtrl::FixFirstColumn);
}

void CSkinHeaderCtrl::FixFirstColumn() {
    if (count() > 0) setSectionResizeMode(0, QHeaderView::Fixed);
}

QSize CSkinHeaderCtrl::sizeHint() const {
    QSize hint = QHeaderView::sizeHint();
    if (!m_skin.isNull()) hint.setHeight(m_skin.height());
    return hint;
}

QString CSkinHeaderCtrl::DisplayedTitle(int logical) const {
    const QString title =
        model() ? model()->headerData(logical, orientation()).toString() : QString();
    const int width = sectionSize(logical) - 2 * kTitleInset;
    return QFontMetrics(m_titleFont).elidedText(title, Qt::ElideRight, width);
}

void CSkinHeaderCtrl::paintEvent(QPaintEvent*) {
    QPainter target(viewport());
    const QRect client = viewport()->rect();
    CHiMemDC memory(target, client, kHeaderBackground);
    QPainter& painter = memory.Painter();
    const int skinHeight = m_skin.height();

    // The body of the skin (column 3) under everything, the separators on top.
    painter.drawPixmap(QRect(client.left() + 2, 0, client.width(), client.height()), m_skin,
                       QRect(3, 0, 1, skinHeight));
    painter.setFont(m_titleFont);
    painter.setPen(kTitleColour);
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (isSectionHidden(logical)) continue;
        const QRect item(sectionViewportPosition(logical), 0, sectionSize(logical),
                         client.height());
        painter.drawPixmap(QRect(item.left(), item.top(), 2, item.height()), m_skin,
                           QRect(0, 0, 2, skinHeight));
        painter.drawPixmap(QRect(item.left() + item.width() - 2, 0, 2, item.height()), m_skin,
                           QRect(3, 0, 2, skinHeight));
        const QRect textRect = item.adjusted(kTitleInset, kTitleInset, -kTitleInset, -kTitleInset);
        painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         DisplayedTitle(logical));
    }
}
