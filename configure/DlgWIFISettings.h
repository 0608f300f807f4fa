#pragma once
// The WiFi settings page (template 151), shown in place of the network settings page: the
// wireless networks the camera sees, the camera's wireless settings, a check of new settings by
// the camera, and Apply. It talks to the camera only through its CGI commands.
//
// Searches and checks run on worker threads that hand every change of a control over to the
// user-interface thread. Return and the page's end cancel running calls and wait for the
// workers, so none outlives the page.

#include <string>

#include "configure/wifi_page_services.h"
#include "configure/wifi_request.h"
#include "pages/wizard_page.h"

class CMyListCtrl;
class ThreadHandle;
class QComboBox;

class DlgWIFISettings : public CWizardPage, public IWifiPage {
    Q_OBJECT

public:
    // The page of the program: a real CGI client per call.
    explicit DlgWIFISettings(QWidget* parent);
    DlgWIFISettings(QWidget* parent, WifiPageServices services);
    ~DlgWIFISettings() override;

    void ClearNetworkList() override;
    void OnDestroy() override;

protected:
    bool event(QEvent* e) override;
    // Each entry reads the camera's WiFi settings, with a status line while it reads.
    void showEvent(QShowEvent* e) override;

private:
    void SetupList();
    void FillCombos();
    void OnSearchWifi();
    // Reads the camera's settings on the search thread, and with `survey` lists the networks
    // it sees.
    void StartSearch(bool survey);
    // True, after saying so, when the fields name a network that needs a key and hold none
    // (`wifiOn`: the settings switch WiFi on).
    bool KeyMissing(bool wifiOn);
    void OnWifiCheck();
    void OnApply();
    void OnReturn();
    void OnClickNetworkList(int row);
    void OnWifiCheckDone(uintptr_t result, CgiFailure failure);

    // Worker side: run on the search or check thread.
    void SearchWifiThread(const CgiTarget& target, bool survey);
    void CheckWifiThread(const CgiTarget& target, const std::string& request);

    void ShowWirelessSettings(const WirelessAttr& attr);
    void ShowSurvey(const std::vector<WirelessAccessPoint>& networks);
    // The fields of a network picked in the list: its name and security; the key is emptied.
    void ShowNetwork(const QString& ssid, const QString& auth, const QString& enc);
    void EnableWifiFields(bool enable);
    void EnableEditFields(bool enable);
    void SetStatus(const char* text);
    // The frame's camera, read on the user-interface thread when an operation starts.
    CgiTarget Target() const;
    // SSID, key and the four choices as the fields hold them now.
    WifiSettings Fields();
    // Cancels what runs, waits for both workers, and lets new calls run again.
    void StopWorkers();

    QComboBox* Combo(int id);
    std::string EditText(int id);

    WifiPageServices m_services;
    CWizardFrame* m_pFrame;
    CMyListCtrl* m_list;
    CgiCancel m_cancel;
    ThreadHandle* m_hSearchThread = nullptr;
    ThreadHandle* m_hCheckThread = nullptr;
};
