#pragma once

// The opaque part of a bitmap as a window region.

#include <QImage>
#include <QRegion>
#include <vector>

// The one-pixel-high runs of pixels whose colour differs from `transparent`, scanned from the
// bottom row up and left to right within a row; a run never continues into the next row.
std::vector<QRect> MaskRuns(const QImage& bitmap, QRgb transparent);

// The union of MaskRuns; an empty region for a null bitmap.
QRegion MaskRegion(const QImage& bitmap, QRgb transparent);
