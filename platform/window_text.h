#pragma once

// The text of a window, whatever kind it is: what the classic window text was for captions,
// labels, group-box titles and edit contents. One pair of functions, so that passing a whole
// dialog through the string lookup needs no knowledge of each control's class.

#include <QString>
#include <QWidget>

// A button's caption, a label's text, a group box's title, an edit field's or an editable combo
// box's text; for a window and any other widget, its window title.
QString WindowText(const QWidget* widget);
void SetWindowText(QWidget* widget, const QString& text);
