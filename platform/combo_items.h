#pragma once

// Items of combo boxes made from templates. A template combo box with the sorted style keeps
// the items added with AddComboItem in alphabetical order (case ignored); items inserted at an
// explicit position (QComboBox::insertItem) stay where they were put, so a list whose index is
// its meaning is never reordered.

#include <QComboBox>
#include <QString>

// Adds `text` to the combo box: at its alphabetical place when the box is sorted, else at the
// end. Returns the index it got.
int AddComboItem(QComboBox* combo, const QString& text);

bool IsSortedCombo(const QComboBox* combo);
void SetSortedCombo(QComboBox* combo, bool sorted);
