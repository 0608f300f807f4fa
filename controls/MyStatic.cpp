#include "controls/MyStatic.h"

#include <QApplication>
#include <QPainter>
#include <QThread>

#include "platform/handover.h"

CMyStatic::CMyStatic(QWidget* parent) : QLabel(parent) {}

void CMyStatic::SetText(const QString& text) {
    if (QThread::currentThread() != thread()) {
        SendToUiThread([this, text] { SetText(text); });
        return;
    }
    setText(text);
    // The label paints no background, so repainting lets the parent wipe the old text first.
    repaint();
}

void CMyStatic::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(QApplication::font());
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());
}
