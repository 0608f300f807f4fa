#pragma once

// A page of the gallery: the wizard's page background with controls placed on it, each with a
// caption naming the state it shows.

#include <QString>
#include <QWidget>

class GalleryPage : public QWidget {
public:
    GalleryPage(const QString& title, QSize size);

    // Puts `control` at `geometry` with `caption` under it; returns the control.
    template <typename Control>
    Control* Place(Control* control, const QRect& geometry, const QString& caption) {
        control->setParent(this);
        control->setGeometry(geometry);
        control->show();
        Caption(caption, geometry);
        return control;
    }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void Caption(const QString& text, const QRect& under);
};
