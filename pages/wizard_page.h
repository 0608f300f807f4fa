#pragma once
// How every page of the wizard is made and laid out: its template's controls (the skinned ones
// where the page's members are skinned controls), their texts through the string file, its
// layout entries, its first place on the frame, and its background (plain dark, or tiled).

#include <QColor>
#include <QDialog>
#include <QPixmap>

#include <span>

#include "pages/wizard_frame.h"
#include "platform/dialog_builder.h"
#include "platform/layout_registry.h"

class CXPGroupBox;

// The plain page background of the dark look.
inline constexpr QColor kPageBackground(32, 48, 60);
// The bitmap that pages with a textured background tile (the device list, the completion page).
inline constexpr int kTiledBackgroundBitmap = 140;

struct LayoutEntry {
    int id;
    int flags;
};

// The wizard's controls for a template: group boxes become CXPGroupBox, static texts
// CMyStatic, push buttons CxSkinButton; `pageFactory`, when given, is asked first.
ControlFactory SkinnedControls(ControlFactory pageFactory = {});

// A page factory for SkinnedControls: the template's report lists become CMyListCtrl.
QWidget* ListControls(const ControlTemplate& control, QWidget* parent);

class CMyListCtrl;

// A column of a page's report list: its English title (the string file's key) and width.
struct ListColumn {
    const char* title;
    int width;
};

// The report list look of the pages that list cameras: full-row selection and grid lines on
// grey, white text, and `columns` with their titles translated, left-aligned.
void SetupReportList(CMyListCtrl* list, std::span<const ListColumn> columns);

// The dark look of a page's group box: frame 69, title 153, backgrounds 41 (grey levels), bold.
void StyleGroupBox(CXPGroupBox* groupBox);

class CWizardPage : public QDialog, public virtual IWizardPage {
    Q_OBJECT

public:
    // Builds the page from template `templateId` with SkinnedControls(pageFactory), translates
    // its texts, records its template-sized client area, enters `layout` (which must outlive
    // the page) and moves the page onto its parent's client area less 40 pixels at the bottom.
    CWizardPage(QWidget* parent, int templateId, std::span<const LayoutEntry> layout,
                const ControlFactory& pageFactory = {});

    // Removes the layout entries the page made.
    void OnDestroy() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // From now on the page paints bitmap kTiledBackgroundBitmap tiled from its top-left corner
    // instead of the plain background; one way for every page that has the textured look.
    void UseTiledBackground();

    CLayoutRegistry m_layout;

private:
    std::span<const LayoutEntry> m_layoutEntries;
    QPixmap m_tile;
    bool m_bTiled = false;
};
