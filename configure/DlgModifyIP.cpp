#include "configure/DlgModifyIP.h"

#include "controls/XPGroupBox.h"

namespace {

constexpr int kTemplateId = 131;
constexpr int kNewSettingsGroup = 1030;
constexpr int kCurrentSettingsGroup = 1031;

constexpr LayoutEntry kLayout[] = {
    {kNewSettingsGroup, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT},
    {kCurrentSettingsGroup, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT | LAYOUT_BOTTOM},
};

}  // namespace

CDlgMofifyIP::CDlgMofifyIP(QWidget* parent) : CWizardPage(parent, kTemplateId, kLayout) {
    for (int id : {kNewSettingsGroup, kCurrentSettingsGroup})
        StyleGroupBox(qobject_cast<CXPGroupBox*>(ControlById(this, id)));
}
