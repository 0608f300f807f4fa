#include "app/OrvaneDlg.h"

#include <QAbstractButton>

#include "app/translate.h"
#include "platform/dialog_builder.h"

namespace {
constexpr int kFrameTemplate = 102;
constexpr int kCancelButton = 1002;
}  // namespace

COrvaneDlg::COrvaneDlg(QWidget* parent) : QDialog(parent) {
    const DialogTemplate* frame = FindDialogTemplate(kFrameTemplate);
    ApplyDialogTemplate(this, *frame);
    BuildDialogControls(this, *frame);
    TranslateWindowTexts(this);
    auto* cancel = qobject_cast<QAbstractButton*>(ControlById(this, kCancelButton));
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
}
