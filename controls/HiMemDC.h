#pragma once

// CHiMemDC: the off-screen painter that the list and its header paint through. It collects one
// paint of a rectangle in a pixmap, background fill included, and puts it on the target in a
// single copy when it goes out of scope.
//
// Qt already composes every widget in its backing store before anything reaches the screen, so
// this adds no flicker protection there; what it adds is that a control's paint reaches its
// widget as one opaque picture. On a vector device (a printer or a recorded picture) the paint
// goes straight to the target, so the output stays vector graphics.

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QRect>

class CHiMemDC {
public:
    // `rect` in the target's logical coordinates, filled with `background` first.
    CHiMemDC(QPainter& target, const QRect& rect, const QColor& background);
    ~CHiMemDC();
    CHiMemDC(const CHiMemDC&) = delete;
    CHiMemDC& operator=(const CHiMemDC&) = delete;

    // Draw here, in the target's coordinates.
    QPainter& Painter() { return m_bOffScreen ? m_memory : m_target; }
    bool IsOffScreen() const { return m_bOffScreen; }

private:
    QPainter& m_target;
    QRect m_rect;
    bool m_bOffScreen;
    QPixmap m_bitmap;
    QPainter m_memory;
};
