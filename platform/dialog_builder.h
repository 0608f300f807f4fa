#pragma once

// Turns a dialog template (res/dialog_templates.h) into a window and its child widgets.
// Each child keeps its template identifier, so a page finds its controls by number.

#include <QWidget>
#include <functional>

#include "res/dialog_templates.h"

// Makes a control in place of the standard widget for its kind (a skinned control, say);
// returns nullptr to let the standard widget be made.
using ControlFactory = std::function<QWidget*(const ControlTemplate&, QWidget* parent)>;

// Sizes the dialog to its template, gives it the template's font and caption, and makes a
// child template a plain child widget (a top-level template stays a window, without the
// system menu). Does not show it: pages are created hidden and the frame runs modally.
void ApplyDialogTemplate(QWidget* dialog, const DialogTemplate& dialogTemplate);

// Creates the template's controls as children of `dialog`, in template order (which is also
// the tab order), placed by the dialog-unit conversion. `factory`, when given, is asked first.
void BuildDialogControls(QWidget* dialog, const DialogTemplate& dialogTemplate,
                         const ControlFactory& factory = {});

// The direct child of `dialog` with control identifier `id`, or nullptr.
QWidget* ControlById(QWidget* dialog, int id);

// The control identifier of a widget made from a template; 0 for any other widget.
int ControlId(const QWidget* control);
void SetControlId(QWidget* control, int id);
