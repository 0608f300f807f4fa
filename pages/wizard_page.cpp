/*
 * Makes and styles the wizard's pages. The constructor looks up the page's dialog template,
 * creates its controls through SkinnedControls (the page's own factory first), translates their
 * texts, records the template-sized client area, registers the layout entries and only then moves
 * the page onto the frame. resizeEvent lets the registry reposition those entries, OnDestroy
 * removes them, and paintEvent draws the plain colour until UseTiledBackground switches to the
 * tiled bitmap.
 */
#include "pages/wizard_page.h"

#include <QPainter>

#include "base/settings.h"
#include "controls/MyListCtrl.h"
#include "controls/MyStatic.h"
#include "controls/XPGroupBox.h"
#include "controls/xSkinButton.h"
#include "platform/translate.h"
#include "res/bitmaps.h"
#include "res/dialog_templates.h"

ControlFactory SkinnedControls(ControlFactory pageFactory) {
    return [pageFactory = std::move(pageFactory)](const ControlTemplate& control,
                                                  QWidget* parent) -> QWidget* {
        // A page factory that returns null falls through to the skinned defaults; any other kind
        // gets null here.
        if (pageFactory)
            if (QWidget* made = pageFactory(control, parent)) return made;
        switch (control.kind) {
            case ControlKind::GroupBox:
                return new CXPGroupBox(parent);
            case ControlKind::StaticText:
                return new CMyStatic(parent);
            case ControlKind::PushButton:
                return new CxSkinButton(parent);
            default:
                return nullptr;
        }
    };
}

QWidget* ListControls(const ControlTemplate& control, QWidget* parent) {
    return control.kind == ControlKind::ListView ? new CMyListCtrl(parent) : nullptr;
}

void SetupReportList(CMyListCtrl* list, std::span<const ListColumn> columns) {
    // One grey serves as both list and text background, under white text.
    const QColor grey(69, 69, 69);
    list->SetExtendedStyle(CMyListCtrl::kGridLines | CMyListCtrl::kFullRowSelect);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
        list->InsertColumn(i, QString::fromStdString(LookupText(columns[i].title)), Qt::AlignLeft,
                           columns[i].width);
    list->SetBkColor(grey);
    list->SetTextBkColor(grey);
    list->SetTextColor(Qt::white);
}

void StyleGroupBox(CXPGroupBox* groupBox) {
    const QColor frame(69, 69, 69), title(153, 153, 153), back(41, 41, 41);
    groupBox->SetFrameColor(frame)
        .SetTitleColor(title)
        .SetBackColors(back, back)
        .SetTitleBold(true);
}

CWizardPage::CWizardPage(QWidget* parent, int templateId, std::span<const LayoutEntry> layout,
                         const ControlFactory& pageFactory)
    : QDialog(parent), m_layoutEntries(layout) {
    // Dereferenced unchecked: templateId must name an existing template.
    const DialogTemplate& dialogTemplate = *FindDialogTemplate(templateId);
    ApplyDialogTemplate(this, dialogTemplate);
    BuildDialogControls(this, dialogTemplate, SkinnedControls(pageFactory));
    TranslateWindowTexts(this);
    // Recorded before setGeometry moves the page, so the entries are measured from the template
    // size.
    m_layout.RecordClient(rect());
    for (const LayoutEntry& entry : m_layoutEntries) m_layout.RegisterLayout(entry.id, entry.flags);
    setGeometry(InitialPageRect(this));
}

void CWizardPage::OnDestroy() {
    // Uses the same span the constructor registered from, so it must still be alive here.
    for (const LayoutEntry& entry : m_layoutEntries) m_layout.UnregisterLayout(entry.id);
}

void CWizardPage::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    m_layout.OnSize(this);
}

void CWizardPage::UseTiledBackground() {
    // The bitmap is loaded once here; update() repaints with it at once.
    m_tile = LoadBitmap(kTiledBackgroundBitmap);
    m_bTiled = true;
    update();
}

void CWizardPage::paintEvent(QPaintEvent*) {
    if (m_bTiled)
        QPainter(this).drawTiledPixmap(rect(), m_tile);
    else
        QPainter(this).fillRect(rect(), kPageBackground);
}
