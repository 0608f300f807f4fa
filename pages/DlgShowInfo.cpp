#include "pages/DlgShowInfo.h"

#include "base/version.h"
#include "controls/XPGroupBox.h"
#include "platform/window_text.h"

namespace {

constexpr int kTemplateId = 129;
constexpr int kGroupBox = 1014;
constexpr int kVersion = 1073;

// The group box and the picture grow with the page, the text line stays left at its distance
// to the bottom, the version label stays in the bottom right corner.
constexpr LayoutEntry kLayout[] = {
    {kGroupBox, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT | LAYOUT_BOTTOM},
    {1007, LAYOUT_LEFT | LAYOUT_TOP | LAYOUT_RIGHT | LAYOUT_BOTTOM},
    {1006, LAYOUT_LEFT | LAYOUT_BOTTOM},
    {1073, LAYOUT_RIGHT | LAYOUT_BOTTOM},
};

}  // namespace

CDlgShowInfo::CDlgShowInfo(QWidget* parent, const SuggestionStarter& startSuggestion)
    : CWizardPage(parent, kTemplateId, kLayout) {
    StyleGroupBox(qobject_cast<CXPGroupBox*>(ControlById(this, kGroupBox)));
    // The version of this build, as the package and --version give it.
    SetWindowText(ControlById(this, kVersion), QString("v") + kOrvaneVersion);
    if (startSuggestion) startSuggestion();
}
