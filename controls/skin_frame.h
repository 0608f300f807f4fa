#pragma once

// One state image of a button skin, drawn in one of the three drawing modes.

#include <QPixmap>
#include <QRect>

class QPainter;

// How a skin frame covers the button.
enum SkinDrawMode : short {
    kSkinCopy = 0,     // the frame's top-left corner at the button's size, unscaled
    kSkinStretch = 1,  // the frame stretched over the whole button
    kSkinTile = 2,     // the whole bitmap repeated from the top-left corner
};

// The source rectangle of state image `index`: frames are stacked downwards, each as large as
// the bitmap, so every index above 0 lies below the bitmap's own pixels.
QRect SkinFrameRect(const QPixmap& skin, int index);

// True when state image `index` has pixels in `skin` (always false for a null skin).
bool SkinHasFrame(const QPixmap& skin, int index);

// Copies `skin` repeatedly from `target`'s top-left corner rightwards and downwards, cutting the
// last column and row of tiles to fit.
void DrawTiled(QPainter& painter, const QPixmap& skin, const QRect& target);

// Draws state image `index` onto `target` in `mode`. A null skin or a frame outside the bitmap
// draws nothing; in copy mode the part of the button beyond the frame stays undrawn too.
void DrawSkinFrame(QPainter& painter, const QPixmap& skin, const QRect& target, int index,
                   SkinDrawMode mode);
