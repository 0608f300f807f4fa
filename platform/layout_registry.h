#pragma once
// Keeps a page's controls in proportion when the page changes size. Each page holds one
// CLayoutRegistry as a member, enters its controls with their anchoring flags, records its
// client rectangle once it is built, and calls OnSize from its resize handler. On every size
// change each entered control moves or stretches by the change since the last layout:
// incremental, so a control moved by other means in between keeps that offset.

#include <QRect>
#include <map>

class QWidget;

enum LayoutFlags {
    LAYOUT_LEFT = 1,    // the left edge keeps its place
    LAYOUT_TOP = 2,     // the top edge keeps its place
    LAYOUT_RIGHT = 4,   // the right edge follows the page's right side
    LAYOUT_BOTTOM = 8,  // the bottom edge follows the page's bottom side
};

class CLayoutRegistry {
public:
    // Enters a control identifier, or replaces its flags.
    void RegisterLayout(int id, int flags) { m_entries[id] = flags; }
    // Removes an identifier; nothing happens when it was not entered.
    void UnregisterLayout(int id) { m_entries.erase(id); }
    // The page's client rectangle that the next layout measures its change from.
    void RecordClient(const QRect& client) { m_rcLastClient = client; }

    // Lays the entered controls out for the page's current size. Along an axis with neither
    // edge flag a control moves by half the change (truncated toward zero); with the far edge
    // alone it moves by the whole change; with both it stretches. A size below 2 pixels
    // (a minimised page) changes nothing and is not remembered. Identifiers without a child
    // control are skipped. A stretched control shrunk below zero width or height ends at
    // zero, as the window system clamps it, and grows from zero afterwards.
    void OnSize(QWidget* page);

    QRect m_rcLastClient;

private:
    std::map<int, int> m_entries;  // control identifier -> flags, in ascending order
};
