/*
 * Picks and draws one state image from a skin pixmap; DrawSkinFrame chooses between tiling,
 * stretching and an unscaled copy, checking first that the frame has pixels.
 */
#include "controls/skin_frame.h"

#include <QPainter>
#include <algorithm>

QRect SkinFrameRect(const QPixmap& skin, int index) {
    // For a 40x20 skin, index 1 gives (0, 20, 40, 20), wholly below the bitmap.
    return QRect(0, index * skin.height(), skin.width(), skin.height());
}

bool SkinHasFrame(const QPixmap& skin, int index) {
    // So only index 0 of a non-null skin counts as present.
    return !skin.isNull() && skin.rect().intersects(SkinFrameRect(skin, index));
}

void DrawTiled(QPainter& painter, const QPixmap& skin, const QRect& target) {
    // Besides drawing nothing, this keeps a zero-sized skin from giving the loops a step of zero.
    if (skin.isNull()) return;
    for (int y = 0; y < target.height(); y += skin.height()) {
        for (int x = 0; x < target.width(); x += skin.width()) {
            const int w = std::min(skin.width(), target.width() - x);
            const int h = std::min(skin.height(), target.height() - y);
            painter.drawPixmap(target.left() + x, target.top() + y, skin, 0, 0, w, h);
        }
    }
}

void DrawSkinFrame(QPainter& painter, const QPixmap& skin, const QRect& target, int index,
                   SkinDrawMode mode) {
    // Tiling comes before the frame check, so `index` plays no part in it.
    if (mode == kSkinTile) {
        DrawTiled(painter, skin, target);
        return;
    }
    if (!SkinHasFrame(skin, index)) return;
    const QRect frame = SkinFrameRect(skin, index);
    if (mode == kSkinStretch) {
        painter.drawPixmap(target, skin, frame);
        return;
    }
    // Copy mode: the button's size taken from the frame's corner, clipped to the bitmap.
    const QRect source = QRect(frame.topLeft(), target.size()) & frame;
    painter.drawPixmap(QRect(target.topLeft(), source.size()), skin, source);
}
