#pragma once

// The wizard's dialog templates as plain data: every control with its identifier, kind, text,
// styles, and position and size in dialog units. The platform layer turns a template into
// child widgets (platform/dialog_builder.h); nothing here depends on a toolkit.

#include <cstdint>
#include <span>

enum class ControlKind {
    PushButton,
    CheckBox,  // automatic check box: a click toggles it
    RadioButton,
    GroupBox,
    StaticText,
    StaticBitmap,  // shows the bitmap resource given by `imageId`
    Edit,
    ComboBox,      // drop-down list with an edit field
    DropDownList,  // drop-down list without an edit field
    ListView,      // report view: rows under a column header
    IpAddress,
    ProgressBar,
};

// Control styles, combined by bitwise or.
namespace ControlStyle {
inline constexpr uint32_t kVisible = 1u << 0;
inline constexpr uint32_t kDisabled = 1u << 1;
inline constexpr uint32_t kTransparent = 1u << 2;  // paints over its parent's background
inline constexpr uint32_t kBorder = 1u << 3;       // thin frame around the control
inline constexpr uint32_t kGroupStart = 1u << 4;   // first control of a dialog group
inline constexpr uint32_t kDefaultButton = 1u << 5;
inline constexpr uint32_t kAlignCentre = 1u << 6;  // static text: centred
inline constexpr uint32_t kAlignRight = 1u << 7;   // static text: right-aligned
inline constexpr uint32_t kReadOnly = 1u << 8;     // edit: shown but not editable
inline constexpr uint32_t kPassword = 1u << 9;     // edit: characters hidden
inline constexpr uint32_t kAutoScroll = 1u << 10;  // edit: text scrolls beyond the width
inline constexpr uint32_t kSorted = 1u << 11;      // combo box: items kept sorted
inline constexpr uint32_t kVerticalScroll = 1u << 12;
}  // namespace ControlStyle

// Dialog styles, combined by bitwise or.
namespace DialogStyle {
inline constexpr uint32_t kChild = 1u << 0;      // a page inside the wizard frame
inline constexpr uint32_t kPopup = 1u << 1;      // a top-level window
inline constexpr uint32_t kCaption = 1u << 2;    // has a title bar
inline constexpr uint32_t kBorder = 1u << 3;     // thin frame
inline constexpr uint32_t kVisible = 1u << 4;    // shown when created
inline constexpr uint32_t kAppWindow = 1u << 5;  // has its own taskbar button
}  // namespace DialogStyle

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;  // English text, the key of its translation; "" for none
    uint32_t style;    // ControlStyle bits
    int x, y, cx, cy;  // dialog units; for combo boxes cy is the height with the list open
    int imageId = 0;   // StaticBitmap: the bitmap resource shown
};

struct DialogTemplate {
    int id;
    int cx, cy;  // dialog units
    const char* font;
    int pointSize;
    const char* caption;
    uint32_t style;  // DialogStyle bits
    std::span<const ControlTemplate> controls;
};

// The template with resource number `id`, or nullptr when there is none.
const DialogTemplate* FindDialogTemplate(int id);
