/*
 * Builds one gallery page: a fixed-size widget with a title label at its top and a caption under
 * each placed control. Its background is the tiled page bitmap, painted on every paint event.
 */
#include "tools/gallery/gallery_page.h"

#include <QPainter>
#include <algorithm>

#include "controls/MyStatic.h"
#include "res/bitmaps.h"

namespace {

constexpr int kPageBackground = 140;
constexpr int kTitleHeight = 22;

}  // namespace

GalleryPage::GalleryPage(const QString& title, QSize size) {
    resize(size);
    auto* heading = new CMyStatic(this);
    heading->setGeometry(8, 4, size.width() - 16, kTitleHeight);
    heading->SetText(title);
}

void GalleryPage::Caption(const QString& text, const QRect& under) {
    auto* caption = new CMyStatic(this);
    // The caption sits 6 pixels below the control and is at least 110 pixels wide, so a narrow
    // control, say 20 pixels, still gets readable text.
    caption->setGeometry(under.left(), under.bottom() + 6, std::max(under.width(), 110), 20);
    caption->SetText(text);
    caption->show();
}

void GalleryPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawTiledPixmap(rect(), LoadBitmap(kPageBackground));
}
