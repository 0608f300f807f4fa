#pragma once

// CHyperLink: a static text that works as a link. It shows its text underlined in the link
// colours, a hand cursor over it and its target as a tooltip; a click or the space key opens
// the target with the desktop's default handler (the web browser for an address).

#include <QColor>
#include <QCursor>
#include <QLabel>
#include <QString>

class CHyperLink : public QLabel {
    Q_OBJECT
public:
    // Style bits.
    static constexpr unsigned kLinkUnderline = 0x01;
    static constexpr unsigned kLinkHoverColour = 0x02;
    static constexpr unsigned kLinkFitText = 0x04;
    static constexpr unsigned kLinkOpenOnPress = 0x08;
    static constexpr unsigned kLinkFocusOnPress = 0x10;
    static constexpr unsigned kLinkOwnCursor = 0x20;
    static constexpr unsigned kLinkNoActiveColour = 0x40;
    static constexpr unsigned kDefaultStyle = kLinkUnderline | kLinkFitText | kLinkFocusOnPress;

    struct Colours {
        QColor link, active, visited, hover;
    };

    explicit CHyperLink(QWidget* parent = nullptr);

    // The target is also the tooltip; the control fits itself to its text.
    void SetTarget(const QString& target);
    QString GetTarget() const { return m_strTarget; }
    void SetLinkText(const QString& text);
    void SetLinkFont(const QFont& font);
    unsigned GetLinkStyle() const { return m_dwStyle; }
    // Fails (0) when `remove` and `add` share a bit; with `apply` the font, size and colour
    // follow the new style at once.
    int ChangeLinkStyle(unsigned remove, unsigned add, bool apply = true);
    bool IsVisited() const { return m_bVisited; }
    void SetVisited(bool visited);
    // Resizes the control to its text, keeping the side or the middle its alignment names.
    void FitToText();

    // Shared by every link of the process. An invalid hover colour stands for the system's
    // highlight colour.
    static void SetSharedColours(const Colours& colours);
    static Colours GetSharedColours();
    // A null cursor loads the hand cursor.
    static void SetSharedCursor(const QCursor* cursor);
    static const QCursor* GetSharedCursor();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void Attach();
    void OpenTarget();
    void RebuildLinkFont();
    QColor CurrentColour() const;
    static void LoadHandCursor();

    bool m_bActive = false;
    bool m_bHover = false;
    bool m_bVisited = false;
    unsigned m_dwStyle = kDefaultStyle;
    QString m_strTarget;
};
