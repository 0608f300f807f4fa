#include "controls/xSkinButton.h"

#include <qdrawutil.h>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <tuple>

#include "controls/mask_region.h"
#include "res/bitmaps.h"

namespace {

constexpr int kNormalFace = 0;
constexpr int kHoverFace = 2;
constexpr int kCaptionTop = 7;
// How far inside the face the focus mark runs when the skin gives no margin.
constexpr int kFocusInset = 3;
constexpr int kButtonDownMessage = 513;
constexpr int kButtonUpMessage = 514;
// The hover look when the skin has no hover image of its own: the normal face, lightened.
const QColor kHoverLight(255, 255, 255, 40);

}  // namespace

CxSkinButton::CxSkinButton(QWidget* parent, Kind kind) : QAbstractButton(parent), m_nKind(kind) {
    // Hover is set by the first mouse move over the button, as the skin expects.
    setMouseTracking(true);
}

void CxSkinButton::SetButtonRect(int left, int top, int right, int bottom) {
    m_rcButton = QRect(left, top, right - left, bottom - top);
}

QRect CxSkinButton::ButtonRectInClient() const {
    const QPoint topLeft = mapFromGlobal(m_rcButton.topLeft());
    const QPoint bottomRight =
        mapFromGlobal(m_rcButton.topLeft() + QPoint(m_rcButton.width(), m_rcButton.height()));
    return QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
}

void CxSkinButton::ApplySkin(unsigned bitmapId, int x, int y, bool useRegion, short drawMode,
                             short border, short margin) {
    const auto lookBefore = std::tuple(m_skin.cacheKey(), m_nDrawMode, m_nBorder, m_nMargin);
    m_skin = bitmapId != 0 ? LoadBitmap(static_cast<int>(bitmapId)) : QPixmap();
    m_nDrawMode = static_cast<SkinDrawMode>(std::clamp<short>(drawMode, kSkinCopy, kSkinTile));
    m_nBorder = border;
    m_nMargin = std::max<short>(margin, 0);
    if (useRegion) setMask(QRegion(ButtonRectInClient()));
    if (m_nDrawMode == kSkinCopy) {
        // The rectangle came from the button's own window, so its client form starts at
        // (0, 0) and ends at the button's size.
        const QRect client = ButtonRectInClient();
        const QSize size(client.left() + client.width(), client.top() + client.height());
        if (x == kKeepPosition && y == kKeepPosition)
            resize(size);
        else
            setGeometry(QRect(client.topLeft(), size));
    }
    // Skinning may be repeated from a paint handler; asking for a paint when nothing changed
    // would start that over and over.
    if (std::tuple(m_skin.cacheKey(), m_nDrawMode, m_nBorder, m_nMargin) != lookBefore) update();
}

void CxSkinButton::ApplySkinInPlace(unsigned bitmapId, short margin) {
    const QRect onScreen(mapToGlobal(QPoint(0, 0)), size());
    SetButtonRect(onScreen.left(), onScreen.top(), onScreen.left() + onScreen.width(),
                  onScreen.top() + onScreen.height());
    ApplySkin(bitmapId, kKeepPosition, kKeepPosition, false, kSkinCopy, 0, margin);
}

void CxSkinButton::SetNotifyTarget(QObject* receiver, int message) {
    m_pNotifyWnd = receiver;
    m_nNotifyMsg = message;
}

void CxSkinButton::SetTipText(const QString& text) {
    setToolTip(text);
}

QRegion CxSkinButton::MakeMaskRegion(const QImage& bitmap, QRgb transparent) {
    return MaskRegion(bitmap, transparent);
}

void CxSkinButton::SetCheck(int check) {
    m_bCheck = check != 0 && m_nKind != kPushButton;
    if (m_nKind == kRadioButton && m_bCheck) {
        for (QWidget* member : GroupMembers())
            QCoreApplication::postEvent(member, new QEvent(kUncheckEvent));
    }
    update();
}

QList<QWidget*> CxSkinButton::GroupMembers() const {
    QList<QWidget*> group;
    if (!parentWidget()) return group;
    bool passedSelf = false;
    for (QObject* child : parentWidget()->children()) {
        auto* sibling = qobject_cast<QWidget*>(child);
        if (!sibling) continue;
        if (sibling->property("groupStart").toBool()) {
            if (passedSelf) break;
            group.clear();
        }
        if (sibling == this)
            passedSelf = true;
        else
            group.append(sibling);
    }
    return group;
}

bool CxSkinButton::event(QEvent* e) {
    if (e->type() == kUncheckEvent) {
        if (m_bCheck && m_nKind != kCheckBox) m_bCheck = false;
        update();
        return true;
    }
    return QAbstractButton::event(e);
}

void CxSkinButton::DrawFace(QPainter& painter, int index) {
    if (isEnabled() && m_skin.isNull()) {
        painter.fillRect(rect(), palette().color(QPalette::Button));
    } else if (index == kHoverFace && !SkinHasFrame(m_skin, kHoverFace)) {
        DrawSkinFrame(painter, m_skin, rect(), kNormalFace, m_nDrawMode);
        const QRect painted =
            m_nDrawMode == kSkinCopy ? rect() & QRect(QPoint(0, 0), m_skin.size()) : rect();
        painter.fillRect(painted, kHoverLight);
    } else {
        // With a window region the skin's mask image would cut the face; frames after the
        // first lie below the bitmap, so there is never one and the face is drawn whole.
        DrawSkinFrame(painter, m_skin, rect(), index, m_nDrawMode);
    }
    if (m_nBorder != 0) qDrawWinPanel(&painter, rect(), palette());
}

void CxSkinButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect caption = rect().adjusted(m_nMargin + 2, 0, -(m_nMargin + 2), 0);
    QColor captionColour = m_crText;
    if (!isEnabled()) {
        DrawFace(painter, kNormalFace);
        captionColour = palette().color(QPalette::Shadow);
    } else {
        // A pushed or checked button keeps the face it showed before.
        if (!isDown() && !m_bCheck) m_nLastFace = m_bHover ? kHoverFace : kNormalFace;
        DrawFace(painter, m_nLastFace);
        // The focus mark: a dotted line in the caption's colour inside the face's edge.
        if (hasFocus()) {
            const int inset = std::max<int>(m_nMargin, kFocusInset);
            painter.setPen(QPen(m_crText, 1, Qt::DotLine));
            painter.drawRect(rect().adjusted(inset, inset, -inset - 1, -inset - 1));
        }
    }
    caption.setTop(caption.top() + kCaptionTop);
    painter.setPen(captionColour);
    painter.drawText(caption, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text());
}

void CxSkinButton::Notify(int wParam) {
    if (m_pNotifyWnd)
        QCoreApplication::postEvent(m_pNotifyWnd,
                                    new CButtonNotifyEvent(m_nNotifyMsg, wParam, this));
}

void CxSkinButton::ToggleFromUser() {
    if (m_nKind == kCheckBox)
        SetCheck(!m_bCheck);
    else if (m_nKind == kRadioButton)
        SetCheck(1);
}

void CxSkinButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QAbstractButton::mousePressEvent(e);
    m_bHover = false;
    Notify(kButtonDownMessage);
    QAbstractButton::mousePressEvent(e);
    m_bMouseDown = true;
}

void CxSkinButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QAbstractButton::mouseReleaseEvent(e);
    if (!m_bMouseDown) {
        e->accept();  // a release without our press: swallowed, not passed to the parent
        return;
    }
    if (rect().contains(e->position().toPoint())) ToggleFromUser();
    m_bMouseDown = false;
    Notify(kButtonUpMessage);
    QAbstractButton::mouseReleaseEvent(e);
}

void CxSkinButton::mouseMoveEvent(QMouseEvent* e) {
    // While the button is held, the base class moves the pushed look with the cursor.
    if (!m_bMouseDown && !m_bHover) {
        m_bHover = true;
        update();
    }
    QAbstractButton::mouseMoveEvent(e);
}

void CxSkinButton::leaveEvent(QEvent* e) {
    m_bHover = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void CxSkinButton::focusOutEvent(QFocusEvent* e) {
    m_bMouseDown = false;
    QAbstractButton::focusOutEvent(e);
}

void CxSkinButton::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) ToggleFromUser();
    QAbstractButton::keyPressEvent(e);
}
