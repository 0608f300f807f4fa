/*
 * Double-buffers painting for a rectangle. On screen devices the constructor opens a painter on a
 * pixmap of the rectangle's size, and the destructor ends it and copies the pixmap onto the
 * target. For printers and pictures nothing is buffered. Either way the rectangle is first filled
 * with the background through Painter().
 */
#include "controls/HiMemDC.h"

#include <QPaintDevice>

namespace {

bool IsVectorDevice(const QPaintDevice* device) {
    const int type = device ? device->devType() : QInternal::UnknownDevice;
    return type == QInternal::Printer || type == QInternal::Picture;
}

}  // namespace

CHiMemDC::CHiMemDC(QPainter& target, const QRect& rect, const QColor& background)
    : m_target(target), m_rect(rect), m_bOffScreen(!IsVectorDevice(target.device())) {
    if (m_bOffScreen) {
        const qreal ratio = target.device() ? target.device()->devicePixelRatioF() : 1.0;
        // The pixmap is sized in device pixels and tagged with the ratio so logical coordinates
        // still match: at ratio 2, a 100x50 rectangle gets a 200x100 pixmap.
        m_bitmap = QPixmap(rect.size() * ratio);
        m_bitmap.setDevicePixelRatio(ratio);
        m_memory.begin(&m_bitmap);
        // Translating by the negative top-left lets callers keep the target's coordinates;
        // rect.topLeft() lands at the pixmap's origin.
        m_memory.translate(-rect.topLeft());
        m_memory.setFont(target.font());
    }
    Painter().fillRect(rect, background);
}

CHiMemDC::~CHiMemDC() {
    // Vector devices were painted without a buffer, so there is nothing to copy.
    if (!m_bOffScreen) return;
    // The painter on the pixmap must end before the pixmap is drawn onto the target.
    m_memory.end();
    m_target.drawPixmap(m_rect.topLeft(), m_bitmap);
}
