/*
 * On each resize, moves or stretches every registered direct child of the page by how much the
 * page's size changed since the client rectangle last recorded.
 */
#include "platform/layout_registry.h"

#include <QWidget>

#include "platform/dialog_builder.h"

namespace {

struct Span {
    int from;
    int to;
};

// One axis of a control: near and far edge before, flags of the two edges, change of the page.
Span Moved(Span span, bool keepNear, bool followFar, int change) {
    if (keepNear && followFar) return {span.from, span.to + change};
    if (keepNear) return span;
    // The half change truncates toward zero: a change of 41 shifts by 20, and a change of -41 by
    // -20.
    int shift = followFar ? change : change / 2;
    return {span.from + shift, span.to + shift};
}

}  // namespace

void CLayoutRegistry::OnSize(QWidget* page) {
    if (!page) return;
    const QRect client = page->rect();
    // Returning before m_rcLastClient is assigned means the next real size is measured from the
    // size the page had before it was minimised.
    if (client.width() < 2 || client.height() < 2) return;
    const int dx = client.width() - m_rcLastClient.width();
    const int dy = client.height() - m_rcLastClient.height();
    for (const auto& [id, flags] : m_entries) {
        QWidget* control = ControlById(page, id);
        if (!control) continue;
        const QRect r = control->geometry();
        Span x = Moved({r.x(), r.x() + r.width()}, flags & LAYOUT_LEFT, flags & LAYOUT_RIGHT, dx);
        Span y = Moved({r.y(), r.y() + r.height()}, flags & LAYOUT_TOP, flags & LAYOUT_BOTTOM, dy);
        control->setGeometry(x.from, y.from, x.to - x.from, y.to - y.from);
    }
    m_rcLastClient = client;
    page->update();
}
