#pragma once

// The one conversion from dialog units to pixels.
//
// The templates name the classic "System" font (and one "MS Shell Dlg"), whose dialog base
// units are fixed at 8 x 16 pixels whatever point size a template asks for. A horizontal
// dialog unit is a quarter of the base width and a vertical one an eighth of the base height,
// so both come to exactly 2 pixels: a 371 x 220 page is 742 x 440 pixels, and the welcome
// picture's 195 x 72 units hold its 389 x 144 pixel bitmap. Fixed units keep every page the
// size it was designed at, independent of the fonts installed; the display-scale setting is
// what enlarges the wizard.

#include <QRect>
#include <QSize>

inline constexpr int kDialogBaseUnitX = 8;   // pixels per 4 horizontal dialog units
inline constexpr int kDialogBaseUnitY = 16;  // pixels per 8 vertical dialog units

constexpr int DialogUnitsToPixelsX(int units) {
    return units * kDialogBaseUnitX / 4;
}
constexpr int DialogUnitsToPixelsY(int units) {
    return units * kDialogBaseUnitY / 8;
}

inline QSize DialogSizeToPixels(int cx, int cy) {
    return QSize(DialogUnitsToPixelsX(cx), DialogUnitsToPixelsY(cy));
}

inline QRect DialogRectToPixels(int x, int y, int cx, int cy) {
    return QRect(QPoint(DialogUnitsToPixelsX(x), DialogUnitsToPixelsY(y)),
                 DialogSizeToPixels(cx, cy));
}
