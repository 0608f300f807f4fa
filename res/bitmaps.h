#pragma once

// The program's compiled-in images: bitmaps by their resource number and the window icon.
// Both need a QGuiApplication (QPixmap and QIcon are GUI objects).

#include <QIcon>
#include <QPixmap>

// Bitmap resource `id` (137-140, 142-144, 149); a null pixmap for any other number.
QPixmap LoadBitmap(int id);

// Icon resource 128 in all the sizes it is drawn in.
QIcon LoadAppIcon();
