/*
 * Reads and writes the one text a widget shows by trying Qt classes in a fixed order: button,
 * label, group box, line edit, editable combo box, then the window title. Both functions use the
 * same order, so a text read can be written back where it came from.
 */
#include "platform/window_text.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

QString WindowText(const QWidget* widget) {
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
    if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
    if (auto* combo = qobject_cast<const QComboBox*>(widget)) {
        // A non-editable combo box falls through to its window title, so its selected item is
        // neither read nor set here.
        if (combo->isEditable()) return combo->currentText();
    }
    return widget->windowTitle();
}

void SetWindowText(QWidget* widget, const QString& text) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->setText(text);
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->setText(text);
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->setTitle(text);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->setText(text);
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (combo->isEditable()) return combo->setEditText(text);
    }
    widget->setWindowTitle(text);
}
