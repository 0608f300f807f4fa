#pragma once

#include <QList>

class QWidget;

// The controls of a dialog that Tab reaches (direct children whose focus policy takes Tab), in
// reading order: rows from the top, a row being the controls whose tops lie within half the
// height of the row's first control, each row from the left. Read-only fields are out of the
// chain (the dialog builder gives them click focus only), as are labels and group boxes.
QList<QWidget*> ControlsInPlaceOrder(const QWidget* dialog);
