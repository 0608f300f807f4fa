#pragma once
// The WiFi settings page, shown in place of the network settings page. For now it holds its
// template's controls; it talks to no camera yet.

#include "pages/wizard_page.h"

class DlgWIFISettings : public CWizardPage, public IWifiPage {
    Q_OBJECT

public:
    explicit DlgWIFISettings(QWidget* parent);

    void ClearNetworkList() override;
};
