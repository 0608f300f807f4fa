/*
 * Builds a window region from the pixels of a bitmap that differ from a key colour: MaskRuns
 * collects them as one-pixel-high rectangles, MaskRegion unites them.
 */
#include "controls/mask_region.h"

std::vector<QRect> MaskRuns(const QImage& bitmap, QRgb transparent) {
    std::vector<QRect> runs;
    const QImage image = bitmap.convertToFormat(QImage::Format_RGB32);
    // RGB32 pixels always carry alpha 0xff, so the key gets the same top byte: 0x00ff00ff becomes
    // 0xffff00ff and can match.
    const QRgb key = transparent | 0xff000000u;
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // -1 means no run is open in this row.
        int start = -1;
        for (int x = 0; x < image.width(); ++x) {
            const bool opaque = row[x] != key;
            if (opaque && start < 0) start = x;
            if (start < 0) continue;
            if (!opaque) {
                runs.emplace_back(start, y, x - start, 1);
                start = -1;
            } else if (x == image.width() - 1) {
                runs.emplace_back(start, y, x + 1 - start, 1);
            }
        }
    }
    return runs;
}

QRegion MaskRegion(const QImage& bitmap, QRgb transparent) {
    QRegion region;
    if (bitmap.isNull()) return region;
    for (const QRect& run : MaskRuns(bitmap, transparent)) region += run;
    return region;
}
