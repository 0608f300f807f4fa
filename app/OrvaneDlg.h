#pragma once

#include <QDialog>

// The wizard frame: the program's only top-level window, with Back, Next and Cancel.
// For now it holds no pages; Cancel closes it.
class COrvaneDlg : public QDialog {
public:
    explicit COrvaneDlg(QWidget* parent = nullptr);
};
