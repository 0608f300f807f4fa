#include "platform/combo_items.h"

namespace {
constexpr char kSortedProperty[] = "orvaneSorted";
}

bool IsSortedCombo(const QComboBox* combo) {
    return combo->property(kSortedProperty).toBool();
}

void SetSortedCombo(QComboBox* combo, bool sorted) {
    combo->setProperty(kSortedProperty, sorted);
}

int AddComboItem(QComboBox* combo, const QString& text) {
    int index = combo->count();
    if (IsSortedCombo(combo)) {
        // After the last item that sorts before or equal to it, as the classic sorted list did.
        index = 0;
        while (index < combo->count() &&
               QString::compare(combo->itemText(index), text, Qt::CaseInsensitive) <= 0) {
            ++index;
        }
    }
    combo->insertItem(index, text);
    return index;
}
