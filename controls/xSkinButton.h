#pragma once

// CxSkinButton: the wizard's button, painted from a skin bitmap with its caption in white over
// it. It tracks the mouse for a hover look and keeps the pushed look under the cursor while the
// left button is held. The same class serves as a check box or radio button.

#include <QAbstractButton>
#include <QColor>
#include <QEvent>
#include <QPixmap>
#include <QRegion>

#include "controls/skin_frame.h"

// Posted to the other controls of a radio button's group when it is switched on.
inline constexpr QEvent::Type kUncheckEvent = QEvent::Type(0x0400 + 256);

// What SetNotifyTarget's receiver gets on a left-button press (wParam 513) and release (514).
class CButtonNotifyEvent : public QEvent {
public:
    CButtonNotifyEvent(int message, int wParam, QObject* button)
        : QEvent(QEvent::Type(message)), m_wParam(wParam), m_pButton(button) {}
    int m_wParam;
    QObject* m_pButton;
};

class CxSkinButton : public QAbstractButton {
    Q_OBJECT
public:
    enum Kind { kPushButton = 0, kCheckBox = 2, kRadioButton = 4 };
    // The value of ApplySkin's x and y that keeps the button where it is.
    static constexpr int kKeepPosition = -199;

    explicit CxSkinButton(QWidget* parent = nullptr, Kind kind = kPushButton);

    // The button's rectangle in screen coordinates (right and bottom exclusive).
    void SetButtonRect(int left, int top, int right, int bottom);
    void ApplySkin(unsigned bitmapId, int x, int y, bool useRegion, short drawMode, short border,
                   short margin);
    // Skins the button where it stands: its current place on screen becomes its button rectangle
    // and bitmap `bitmapId` is drawn in copy mode, with no region and no border.
    void ApplySkinInPlace(unsigned bitmapId, short margin = 0);
    // `receiver` gets a CButtonNotifyEvent of type `message` on each left press and release.
    void SetNotifyTarget(QObject* receiver, int message);
    void SetTipText(const QString& text);
    // The region of every pixel of `bitmap` whose colour is not `transparent`.
    static QRegion MakeMaskRegion(const QImage& bitmap, QRgb transparent);

    // Check state (0 or 1); a push button stays off. Switching a radio button on switches the
    // other members of its group off.
    void SetCheck(int check);
    int GetCheck() const { return m_bCheck ? 1 : 0; }
    Kind GetKind() const { return m_nKind; }
    // Marks the first control of a group, as the dialog templates do; a group reaches up to
    // the next sibling that carries the "groupStart" property.
    void SetGroupStart(bool start) { setProperty("groupStart", start); }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void DrawFace(QPainter& painter, int index);
    void ToggleFromUser();
    void Notify(int wParam);
    QList<QWidget*> GroupMembers() const;
    QRect ButtonRectInClient() const;

    QRect m_rcButton;  // screen coordinates, from SetButtonRect
    bool m_bCheck = false;
    Kind m_nKind;
    bool m_bHover = false;
    bool m_bMouseDown = false;
    QPixmap m_skin;
    short m_nMargin = 0;
    QColor m_crText = QColor(255, 255, 255);
    int m_nBorder = 0;
    SkinDrawMode m_nDrawMode = kSkinStretch;
    QObject* m_pNotifyWnd = nullptr;
    int m_nNotifyMsg = 0;
    // The face painted last; a pressed or checked button keeps showing it.
    int m_nLastFace = 0;
};
