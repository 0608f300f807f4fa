/*
 * Orders a dialog's direct children that accept Tab focus into rows, top to bottom, then left to
 * right within each row.
 */
#include "platform/tab_order.h"

#include <QWidget>

#include <algorithm>

QList<QWidget*> ControlsInPlaceOrder(const QWidget* dialog) {
    QList<QWidget*> controls;
    for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->focusPolicy() & Qt::TabFocus) controls << child;
    std::stable_sort(controls.begin(), controls.end(),
                     [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    // A row starts at the topmost remaining control and takes each following control whose top
    // lies above that control's vertical middle. With the first control at y 10 and height 20, a
    // control at y 19 joins its row, while one at y 20 starts the next.
    for (qsizetype rowStart = 0; rowStart < controls.size();) {
        const QWidget* first = controls[rowStart];
        qsizetype rowEnd = rowStart + 1;
        while (rowEnd < controls.size() && controls[rowEnd]->y() < first->y() + first->height() / 2)
            ++rowEnd;
        std::stable_sort(controls.begin() + rowStart, controls.begin() + rowEnd,
                         [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
        rowStart = rowEnd;
    }
    return controls;
}
