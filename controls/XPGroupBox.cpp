/*
 * Paints a group box in one of two styles. In the framed style the rounded frame starts halfway
 * down the title, and the title's background patches over the frame line; the body is left
 * unfilled. In the banded style the whole box fills with the title colour, and a rectangle below
 * the title fills with the body colour. Every setter stores its value and calls Refresh, which
 * returns *this, so calls can be chained. Until SetTitle is used, the first paint takes the title
 * from text(); after that, setText no longer changes the painted title.
 */
#include "controls/XPGroupBox.h"

#include <QPainter>

namespace {

constexpr int kFrameWidth = 2;
constexpr qreal kCornerRadius = 5;  // corner ellipses of 10 x 10
constexpr int kTitleIndent = 10;    // frame style: the title's distance from the box's side

QString Padded(const QString& text) {
    // The spaces leave a gap between the title and the frame line on each side.
    return QLatin1Char(' ') + text + QLatin1Char(' ');
}

// A rectangle outlined by a pen of kFrameWidth whose line lies just inside `area`.
QRectF FrameLine(const QRect& area) {
    const qreal half = kFrameWidth / 2.0;
    // The pen is centred on the path, so insetting by half its width keeps the 2-pixel line inside
    // the area. Example: a 100-pixel area becomes a 98-pixel path starting at 1.
    return QRectF(area).adjusted(half, half, -half, -half);
}

}  // namespace

CXPGroupBox::CXPGroupBox(QWidget* parent)
    : QWidget(parent),
      m_crFrame(palette().color(QPalette::Dark)),
      m_crTitleBack(palette().color(QPalette::Button)),
      m_crBodyBack(palette().color(QPalette::Button)),
      m_crTitleText(palette().color(QPalette::WindowText)),
      m_titleFont(font()) {}

void CXPGroupBox::setText(const QString& text) {
    setWindowTitle(text);
    update();
}

CXPGroupBox& CXPGroupBox::Refresh() {
    repaint();
    // The framed body is unfilled, so the parent's area under the box is repainted as well.
    if (parentWidget()) parentWidget()->repaint(geometry());
    return *this;
}

CXPGroupBox& CXPGroupBox::SetFrameColor(const QColor& colour) {
    m_crFrame = colour;
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetTitleColor(const QColor& colour) {
    m_crTitleText = colour;
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetBackColors(const QColor& title, const QColor& body) {
    m_crTitleBack = title;
    m_crBodyBack = body;
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetBackColor(const QColor& colour) {
    return SetBackColors(colour, colour);
}

CXPGroupBox& CXPGroupBox::SetBandStyle(bool banded) {
    m_bBanded = banded;
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetTitle(const QString& title) {
    m_strTitle = Padded(title);
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetTitleBold(bool bold) {
    m_titleFont.setWeight(bold ? QFont::Bold : QFont::Normal);
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetTitleFace(const QString& family) {
    m_titleFont.setFamily(family);
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetTitleUnderline(bool underline) {
    m_titleFont.setUnderline(underline);
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetTitleItalic(bool italic) {
    m_titleFont.setItalic(italic);
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetTitlePointSize(int points) {
    m_titleFont.setPointSize(points);
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetTitleFont(const QFont& font) {
    m_titleFont = font;
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetTitleAlign(int align) {
    m_nAlign = align;
    return Refresh();
}

QRect CXPGroupBox::TitleRect(const QRect& box, QSize extent, int inset) const {
    const int right = box.left() + box.width();  // exclusive
    // In the banded style the title also drops by the inset. Centring ignores the inset. Example:
    // left alignment in the framed style, with the box at x 1 and an inset of 10, puts the title
    // at x 11. Any other alignment value gives an empty rectangle.
    switch (m_nAlign) {
        case kAlignLeft:
            return QRect(QPoint(box.left() + inset, box.top() + (m_bBanded ? inset : 0)), extent);
        case kAlignCentre:
            return QRect(QPoint(box.left() + (box.width() - extent.width()) / 2,
                                box.top() + (m_bBanded ? inset : 0)),
                         extent);
        case kAlignRight:
            return QRect(
                QPoint(right - inset - extent.width(), box.top() + (m_bBanded ? inset : 0)),
                extent);
        default:
            return QRect();
    }
}

void CXPGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves a 1-pixel margin on every side of the widget.
    const QRect box = rect().adjusted(1, 1, -1, -1);
    if (m_strTitle.isEmpty() && !text().isEmpty()) m_strTitle = Padded(text());
    const QFontMetrics metrics(m_titleFont);
    // An empty title gives a zero extent: the frame then starts at the box's top, and the band's
    // body 4 pixels below it.
    const QSize extent = m_strTitle.isEmpty()
                             ? QSize(0, 0)
                             : QSize(metrics.horizontalAdvance(m_strTitle), metrics.height());
    const QPen framePen(m_crFrame, kFrameWidth);

    QRect title;
    if (!m_bBanded) {
        title = TitleRect(box, extent, kTitleIndent);
        // The frame's top starts halfway down the title, so the title sits across the line.
        const QRect frame(QPoint(box.left(), box.top() + extent.height() / 2), box.bottomRight());
        painter.setPen(framePen);
        painter.setBrush(Qt::NoBrush);  // the body lets the parent show through
        painter.drawRoundedRect(FrameLine(frame), kCornerRadius, kCornerRadius);
        painter.setClipRect(title);  // an empty title rectangle hides the title altogether
        // The fill covers the frame's top line under the title, which makes the line appear broken
        // around it.
        painter.fillRect(title, m_crTitleBack);
    } else {
        painter.setPen(framePen);
        painter.setBrush(m_crTitleBack);
        painter.drawRoundedRect(FrameLine(box), kCornerRadius, kCornerRadius);
        // Example: box top 1 and title height 16 put the body's top at 21.
        const QRect body(QPoint(box.left(), box.top() + extent.height() + 4), box.bottomRight());
        painter.setBrush(m_crBodyBack);
        // The body rectangle uses the frame pen, so a line separates the title band from the body.
        painter.drawRect(FrameLine(body));
        title = TitleRect(box, extent, kFrameWidth);
        painter.setClipRect(title);
    }
    painter.setFont(m_titleFont);
    painter.setPen(m_crTitleText);
    // The title rectangle is exactly the text's width, so the text fills it. The clip set above
    // also applies to the text.
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_strTitle);
}
