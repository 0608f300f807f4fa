#include "platform/dialog_builder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "platform/combo_items.h"
#include "platform/dialog_units.h"
#include "platform/window_text.h"
#include "res/bitmaps.h"

namespace {

constexpr char kControlIdProperty[] = "orvaneControlId";

// The templates' fonts are one fixed-size face on the classic system; a 12-pixel line of the
// desktop's own sans-serif fills the same 8 vertical dialog units (16 pixels) with a margin.
constexpr int kDialogFontPixels = 12;

bool Has(uint32_t style, uint32_t bit) {
    return (style & bit) != 0;
}

QWidget* MakeListView(QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setColumnCount(0);
    list->header()->setSectionsMovable(false);
    return list;
}

QWidget* MakeStandardControl(const ControlTemplate& control, QWidget* parent) {
    switch (control.kind) {
        case ControlKind::PushButton:
            return new QPushButton(parent);
        case ControlKind::CheckBox:
            return new QCheckBox(parent);
        case ControlKind::RadioButton:
            return new QRadioButton(parent);
        case ControlKind::GroupBox:
            return new QGroupBox(parent);
        case ControlKind::StaticText:
        case ControlKind::StaticBitmap:
            return new QLabel(parent);
        case ControlKind::Edit:
            return new QLineEdit(parent);
        case ControlKind::ComboBox:
        case ControlKind::DropDownList:
            return new QComboBox(parent);
        case ControlKind::ListView:
            return MakeListView(parent);
        case ControlKind::IpAddress:
            // Takes what is typed: the page checks it when it is used and names what is wrong,
            // instead of a field that silently drops keys.
            return new QLineEdit(parent);
        case ControlKind::ProgressBar:
            return new QProgressBar(parent);
    }
    return nullptr;
}

// The kind's own styles, applied to whatever widget serves the control (a factory's included).
void ApplyKindStyles(QWidget* widget, const ControlTemplate& control) {
    const uint32_t style = control.style;
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        // Enter never presses a button of a page; only the template's default button is marked.
        button->setAutoDefault(false);
        button->setDefault(Has(style, ControlStyle::kDefaultButton));
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setTextFormat(Qt::PlainText);  // texts may come from cameras: never markup
        label->setWordWrap(control.kind == ControlKind::StaticText);
        Qt::Alignment horizontal = Qt::AlignLeft;
        if (Has(style, ControlStyle::kAlignCentre)) horizontal = Qt::AlignHCenter;
        if (Has(style, ControlStyle::kAlignRight)) horizontal = Qt::AlignRight;
        label->setAlignment(horizontal | Qt::AlignTop);
        if (control.kind == ControlKind::StaticBitmap)
            label->setPixmap(LoadBitmap(control.imageId));
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        if (control.kind == ControlKind::Edit) edit->setFrame(Has(style, ControlStyle::kBorder));
        edit->setReadOnly(Has(style, ControlStyle::kReadOnly));
        // A read-only field can still be clicked into to copy from, but Tab passes it by.
        if (edit->isReadOnly()) edit->setFocusPolicy(Qt::ClickFocus);
        if (Has(style, ControlStyle::kPassword)) edit->setEchoMode(QLineEdit::Password);
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        combo->setEditable(control.kind == ControlKind::ComboBox);
        combo->setInsertPolicy(QComboBox::NoInsert);
        SetSortedCombo(combo, Has(style, ControlStyle::kSorted));
    }
    if (auto* progress = qobject_cast<QProgressBar*>(widget)) {
        progress->setRange(0, 100);
        progress->setValue(0);
        progress->setTextVisible(false);
    }
}

QRect ControlGeometry(const QWidget* widget, const ControlTemplate& control) {
    QRect rect = DialogRectToPixels(control.x, control.y, control.cx, control.cy);
    switch (control.kind) {
        case ControlKind::ComboBox:
        case ControlKind::DropDownList:
            // The template's height is that of the open list; closed, the box is one line high.
            rect.setHeight(std::min(rect.height(), widget->sizeHint().height()));
            break;
        case ControlKind::StaticBitmap:
            // A bitmap static takes the size of its bitmap, as the window system sizes it.
            if (auto* label = qobject_cast<const QLabel*>(widget)) {
                const QPixmap picture = label->pixmap();
                if (!picture.isNull()) rect.setSize(picture.size());
            }
            break;
        default:
            break;
    }
    return rect;
}

// Group boxes and bitmaps only frame or decorate what lies on them. A later sibling lies above
// the earlier ones, and templates list a group box after the controls it frames: so these go
// to the bottom of the stack and let every click through to what they frame.
bool IsDecoration(ControlKind kind) {
    return kind == ControlKind::GroupBox || kind == ControlKind::StaticBitmap;
}

}  // namespace

void ApplyDialogTemplate(QWidget* dialog, const DialogTemplate& dialogTemplate) {
    if (Has(dialogTemplate.style, DialogStyle::kChild)) {
        dialog->setWindowFlags(Qt::Widget);
    } else {
        dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }
    QFont font = dialog->font();
    font.setPixelSize(kDialogFontPixels);
    dialog->setFont(font);
    dialog->resize(DialogSizeToPixels(dialogTemplate.cx, dialogTemplate.cy));
    dialog->setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
}

void BuildDialogControls(QWidget* dialog, const DialogTemplate& dialogTemplate,
                         const ControlFactory& factory) {
    std::vector<QWidget*> decorations;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = factory ? factory(control, dialog) : nullptr;
        if (widget == nullptr) widget = MakeStandardControl(control, dialog);
        if (widget->parentWidget() != dialog) widget->setParent(dialog);
        SetControlId(widget, control.id);
        ApplyKindStyles(widget, control);
        SetWindowText(widget, QString::fromUtf8(control.text));
        widget->setGeometry(ControlGeometry(widget, control));
        widget->setEnabled(!Has(control.style, ControlStyle::kDisabled));
        widget->setVisible(Has(control.style, ControlStyle::kVisible));
        if (IsDecoration(control.kind)) decorations.push_back(widget);
    }
    // Lowered in reverse, so the decorations keep their template order among themselves.
    for (auto it = decorations.rbegin(); it != decorations.rend(); ++it) {
        (*it)->setAttribute(Qt::WA_TransparentForMouseEvents);
        (*it)->lower();
    }
}

QWidget* ControlById(QWidget* dialog, int id) {
    const auto children = dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (ControlId(child) == id) return child;
    }
    return nullptr;
}

int ControlId(const QWidget* control) {
    return control ? control->property(kControlIdProperty).toInt() : 0;
}

void SetControlId(QWidget* control, int id) {
    control->setProperty(kControlIdProperty, id);
}
