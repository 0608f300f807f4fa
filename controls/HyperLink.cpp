/*
 * Makes a QLabel act as a link: the first polish (Attach) lets the text and the target fill each
 * other when only one is given, underlines the font, fits the size and loads the hand cursor. The
 * four colours and the cursor live in file-level statics, so a change through the static setters
 * reaches every link. Mouse, focus and key events set the hover, active and visited flags, and
 * CurrentColour turns them into the pen that paintEvent uses. A click or the space key passes the
 * target to OpenUrl, and only a success marks the link visited.
 */
#include "controls/HyperLink.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <optional>

#include "platform/desktop.h"

namespace {

// Light tones that read on the dark pages (at least 4.5:1 against their backgrounds): blue for
// a link, cyan while active, lilac once visited, salmon under the mouse.
CHyperLink::Colours g_colours = {QColor(110, 180, 255), QColor(120, 220, 220),
                                 QColor(200, 160, 255), QColor(255, 150, 120)};
// Empty means no shared cursor, and enterEvent then unsets the widget's cursor. LoadHandCursor
// fills it only while it is empty, so it never overwrites a cursor set through SetSharedCursor.
std::optional<QCursor> g_cursor;

}  // namespace

CHyperLink::CHyperLink(QWidget* parent) : QLabel(parent) {
    // Keyboard focus comes only from a press (kLinkFocusOnPress), as for any static text.
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, move events arrive only while a button is held, and the hover colour would
    // not follow the pointer.
    setMouseTracking(true);
}

bool CHyperLink::event(QEvent* e) {
    // By the first polish the page has given the control its text and place.
    if (e->type() == QEvent::Polish) Attach();
    return QLabel::event(e);
}

void CHyperLink::Attach() {
    // If only one of the two is given, each fills the other. If both are empty, both stay empty.
    if (m_strTarget.isEmpty()) m_strTarget = text();
    if (text().isEmpty()) setText(m_strTarget);
    // This also resizes the control, because SetLinkFont calls FitToText.
    RebuildLinkFont();
    if (!(m_dwStyle & kLinkOwnCursor)) LoadHandCursor();
    setToolTip(m_strTarget);
}

void CHyperLink::SetTarget(const QString& target) {
    m_strTarget = target;
    FitToText();
    setToolTip(m_strTarget);
}

void CHyperLink::SetLinkText(const QString& text) {
    setText(text);
    FitToText();
}

void CHyperLink::SetLinkFont(const QFont& font) {
    setFont(font);
    FitToText();
}

void CHyperLink::RebuildLinkFont() {
    QFont linkFont = font();
    linkFont.setUnderline(m_dwStyle & kLinkUnderline);
    SetLinkFont(linkFont);
}

int CHyperLink::ChangeLinkStyle(unsigned remove, unsigned add, bool apply) {
    // A shared bit fails and leaves the style unchanged; for example, remove 0x01 with add 0x03
    // returns 0.
    if (remove & add) return 0;
    // Example: the default 0x15 with remove 0x01 and add 0x02 gives (0x15 & ~0x01) | 0x02 = 0x16.
    m_dwStyle = (m_dwStyle & ~remove) | add;
    if (apply) {
        if ((add | remove) & kLinkUnderline) RebuildLinkFont();
        // Only adding kLinkFitText resizes the control; removing it leaves the current size.
        // Adding kLinkHoverColour shows on the next repaint.
        if (add & kLinkFitText) FitToText();
        if (remove & kLinkHoverColour) update();
    }
    return 1;
}

void CHyperLink::SetVisited(bool visited) {
    m_bVisited = visited;
    update();
}

void CHyperLink::FitToText() {
    if (!(m_dwStyle & kLinkFitText)) return;
    const QRect window = geometry();
    // dx and dy are the frame and margins around the contents, added back so the text area itself
    // matches the text.
    const int dx = width() - contentsRect().width();
    const int dy = height() - contentsRect().height();
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int textHeight = metrics.height();

    int left = window.left(), top = window.top();
    int right = left + window.width(), bottom = top + window.height();  // exclusive
    if (alignment() & Qt::AlignVCenter) {
        // Equal cuts keep the middle. Example: 30 high with 16-high text cuts 7 from each side. A
        // text larger than the window gives a negative cut, which grows both sides.
        const int shrink = (window.height() - textHeight) / 2;
        top += shrink;
        bottom -= shrink;
    } else {
        // Without vertical centring the top stays and the height becomes one line, whatever the
        // other vertical flags are.
        bottom = top + textHeight;
    }
    if (alignment() & Qt::AlignHCenter) {
        const int shrink = (window.width() - textWidth) / 2;
        left += shrink;
        right -= shrink;
    } else if (alignment() & Qt::AlignRight) {
        left = right - textWidth;
    } else {
        right = left + textWidth;
    }
    setGeometry(left, top, right - left + dx, bottom - top + dy);
}

void CHyperLink::SetSharedColours(const Colours& colours) {
    g_colours = colours;
}

CHyperLink::Colours CHyperLink::GetSharedColours() {
    return g_colours;
}

void CHyperLink::SetSharedCursor(const QCursor* cursor) {
    g_cursor.reset();
    if (cursor)
        g_cursor = *cursor;
    else
        LoadHandCursor();
}

const QCursor* CHyperLink::GetSharedCursor() {
    return g_cursor ? &*g_cursor : nullptr;
}

void CHyperLink::LoadHandCursor() {
    if (!g_cursor) g_cursor = QCursor(Qt::PointingHandCursor);
}

// Priority: hover (with kLinkHoverColour), then active (unless kLinkNoActiveColour), then visited,
// then the plain link colour.
QColor CHyperLink::CurrentColour() const {
    if (m_bHover && (m_dwStyle & kLinkHoverColour))
        return g_colours.hover.isValid() ? g_colours.hover : palette().color(QPalette::Highlight);
    if ((m_dwStyle & kLinkNoActiveColour) || !m_bActive)
        return m_bVisited ? g_colours.visited : g_colours.link;
    return g_colours.active;
}

void CHyperLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(CurrentColour());
    painter.drawText(contentsRect(), int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0),
                     text());
}

void CHyperLink::OpenTarget() {
    // On failure the beep is all that happens; the visited state stays as it was.
    if (!OpenUrl(m_strTarget.toStdString())) {
        QApplication::beep();
        return;
    }
    m_bVisited = true;
    update();
}

void CHyperLink::enterEvent(QEnterEvent* e) {
    // The cursor is set on each entry, so a shared cursor changed since the last visit takes
    // effect here.
    if (g_cursor)
        setCursor(*g_cursor);
    else
        unsetCursor();
    QLabel::enterEvent(e);
}

void CHyperLink::mouseMoveEvent(QMouseEvent* e) {
    const bool inside = rect().contains(e->position().toPoint());
    // Repaints only when hover changes, not on every move.
    if (m_bHover != inside) {
        m_bHover = inside;
        update();
    }
    QLabel::mouseMoveEvent(e);
}

void CHyperLink::leaveEvent(QEvent* e) {
    m_bHover = false;
    update();
    QLabel::leaveEvent(e);
}

void CHyperLink::mousePressEvent(QMouseEvent* e) {
    // Only the left button is handled here; its press is not passed on to QLabel.
    if (e->button() != Qt::LeftButton) return QLabel::mousePressEvent(e);
    if (m_dwStyle & kLinkFocusOnPress) setFocus(Qt::MouseFocusReason);
    if (m_dwStyle & kLinkOpenOnPress) OpenTarget();
    // m_bActive is cleared only in focusOutEvent, so the active colour lasts past the release.
    m_bActive = true;
    update();
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QLabel::mouseReleaseEvent(e);
    // A pointer that left the link has given it up: the release then opens nothing.
    if (m_bActive && !(m_dwStyle & kLinkOpenOnPress) && rect().contains(e->position().toPoint()))
        OpenTarget();
}

void CHyperLink::focusInEvent(QFocusEvent* e) {
    m_bActive = true;
    update();
    QLabel::focusInEvent(e);
}

void CHyperLink::focusOutEvent(QFocusEvent* e) {
    m_bHover = false;
    m_bActive = false;
    update();
    QLabel::focusOutEvent(e);
}

void CHyperLink::keyPressEvent(QKeyEvent* e) {
    // Space opens whatever the style bits are; keys reach the link only while it has focus.
    if (e->key() == Qt::Key_Space) {
        OpenTarget();
        return;
    }
    QLabel::keyPressEvent(e);
}
