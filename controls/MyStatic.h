#pragma once

// CMyStatic: a static text that paints itself in white, in the system font, from its top-left
// corner and wrapped at word boundaries, over whatever lies behind it. The alignment a page
// gives the label is kept for its size hints but does not move the text.

#include <QLabel>
#include <QString>

class CMyStatic : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE SetText)
public:
    explicit CMyStatic(QWidget* parent = nullptr);

    // Replaces the text and repaints at once. Safe from any thread: a worker hands the change
    // over to the user-interface thread and waits for it.
    void SetText(const QString& text);

protected:
    void paintEvent(QPaintEvent* e) override;
};
