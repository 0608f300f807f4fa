#pragma once

// CXPGroupBox: a group box with a rounded two-pixel frame and its title on a band of colour
// that breaks the frame line; or, in the banded style, a filled title band above the body.
// Every setter repaints at once and returns the box, so calls can be chained.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class CXPGroupBox : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    enum Align { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };

    explicit CXPGroupBox(QWidget* parent = nullptr);

    // The window text (kept as the window title, where the dialog layer puts a template's text):
    // unless SetTitle gave a title, the first paint takes it from here.
    QString text() const { return windowTitle(); }
    void setText(const QString& text);

    CXPGroupBox& SetFrameColor(const QColor& colour);
    CXPGroupBox& SetTitleColor(const QColor& colour);
    CXPGroupBox& SetBackColors(const QColor& title, const QColor& body);
    CXPGroupBox& SetBackColor(const QColor& colour);
    CXPGroupBox& SetBandStyle(bool banded);
    CXPGroupBox& SetTitle(const QString& title);
    CXPGroupBox& SetTitleBold(bool bold);
    CXPGroupBox& SetTitleFace(const QString& family);
    CXPGroupBox& SetTitleUnderline(bool underline);
    CXPGroupBox& SetTitleItalic(bool italic);
    CXPGroupBox& SetTitlePointSize(int points);
    CXPGroupBox& SetTitleFont(const QFont& font);
    // 0 left, 1 centre, 2 right; any other value shows no title.
    CXPGroupBox& SetTitleAlign(int align);

    // The stored title, with its surrounding spaces.
    QString GetTitle() const { return m_strTitle; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    CXPGroupBox& Refresh();
    QRect TitleRect(const QRect& box, QSize extent, int inset) const;

    QString m_strTitle;
    QColor m_crFrame;
    QColor m_crTitleBack;
    QColor m_crBodyBack;
    QColor m_crTitleText;
    bool m_bBanded = false;
    int m_nAlign = kAlignLeft;
    QFont m_titleFont;
};
