#include "app/OrvaneDlg.h"

#include <QBoxLayout>
#include <QPushButton>

#include "app/translate.h"

COrvaneDlg::COrvaneDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Installation Wizard");
    auto* back = new QPushButton("Back", this);
    auto* next = new QPushButton("Next", this);
    auto* cancel = new QPushButton("Cancel", this);
    back->setProperty("controlId", 1000);
    next->setProperty("controlId", 1001);
    cancel->setProperty("controlId", 1002);
    TranslateWindowTexts(this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {back, next, cancel}) buttons->addWidget(button);
    buttons->addStretch();
    auto* column = new QVBoxLayout(this);
    column->addStretch();
    column->addLayout(buttons);
    setFixedSize(587, 393);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}
