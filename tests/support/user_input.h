#pragma once
// Input as a user gives it: events go to the top-level window at a control's place and reach
// the control only through the window's own hit-testing, so a control that something else
// covers cannot be reached by a test either.

#include <QTest>
#include <QWidget>
#include <QWindow>

// The control's centre in the coordinates of its top-level window.
inline QPoint CentreInWindow(const QWidget* control) {
    return control->mapTo(control->window(), control->rect().center());
}

inline void UserClick(const QWidget* control, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(control->window()->windowHandle(), button, {}, CentreInWindow(control));
}

inline void UserDoubleClick(const QWidget* control) {
    QTest::mouseDClick(control->window()->windowHandle(), Qt::LeftButton, {},
                       CentreInWindow(control));
}

// Keys go to the window, which hands them to whatever has the focus.
inline void UserKey(const QWidget* anyControl, Qt::Key key,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(anyControl->window()->windowHandle(), key, modifiers);
}

// Clicks into an edit field, selects all it holds and types `text` over it, one character a
// key press (any character, Chinese ones included).
inline void UserType(const QWidget* edit, const QString& text) {
    UserClick(edit);
    QWindow* window = edit->window()->windowHandle();
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) QTest::keyClick(window, Qt::Key_Delete);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A click or double click at `point` in `widget`'s own coordinates, with Ctrl or Shift held
// where `modifiers` says so.
inline void UserClickAt(const QWidget* widget, QPoint point,
                        Qt::MouseButton button = Qt::LeftButton,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(widget->window()->windowHandle(), button, modifiers,
                      widget->mapTo(widget->window(), point));
}

inline void UserDoubleClickAt(const QWidget* widget, QPoint point) {
    QTest::mouseDClick(widget->window()->windowHandle(), Qt::LeftButton, {},
                       widget->mapTo(widget->window(), point));
}
