#pragma once
// The network settings page: the chosen camera's current settings and the new ones to give it.
// For now it holds its template's controls; it sends nothing yet.

#include "pages/wizard_page.h"

class CDlgMofifyIP : public CWizardPage, public ISettingsPage {
    Q_OBJECT

public:
    explicit CDlgMofifyIP(QWidget* parent);

    // Nothing can be sent yet, so the wizard stays on this page.
    int ApplySettings() override { return 0; }
};
