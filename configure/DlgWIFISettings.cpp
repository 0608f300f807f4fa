#include "configure/DlgWIFISettings.h"

#include <QTreeWidget>

#include "controls/XPGroupBox.h"

namespace {

constexpr int kTemplateId = 151;
constexpr int kNetworkList = 1061;
constexpr int kSettingsGroup = 1062;
constexpr int kStayLeftAtBottom = LAYOUT_LEFT | LAYOUT_BOTTOM;

constexpr LayoutEntry kLayout[] = {
    {kNetworkList, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT | LAYOUT_BOTTOM},
    {kSettingsGroup, LAYOUT_LEFT | LAYOUT_RIGHT | LAYOUT_BOTTOM},
    {1063, kStayLeftAtBottom},
    {1064, kStayLeftAtBottom},
    {1065, kStayLeftAtBottom},
    {1066, kStayLeftAtBottom},
    {1067, kStayLeftAtBottom},
    {1068, kStayLeftAtBottom},
    {1071, kStayLeftAtBottom},
    {1002, kStayLeftAtBottom},
    {1055, kStayLeftAtBottom},
    {1059, kStayLeftAtBottom},
    {1058, kStayLeftAtBottom},
    {1057, kStayLeftAtBottom},
    {1056, kStayLeftAtBottom},
    {1060, kStayLeftAtBottom},
    {1054, kStayLeftAtBottom},
    {1070, kStayLeftAtBottom},
    {1069, kStayLeftAtBottom},
};

}  // namespace

DlgWIFISettings::DlgWIFISettings(QWidget* parent) : CWizardPage(parent, kTemplateId, kLayout) {
    StyleGroupBox(qobject_cast<CXPGroupBox*>(ControlById(this, kSettingsGroup)));
}

void DlgWIFISettings::ClearNetworkList() {
    if (auto* list = qobject_cast<QTreeWidget*>(ControlById(this, kNetworkList))) list->clear();
}
