#pragma once
// The network settings page (template 131): the chosen camera's current settings, read-only,
// and the new ones to give it: address, mask, gateway, DHCP, web port and name, authorised by
// the camera's account. Next sends them to the camera through the search library; the camera's
// reply updates the frame's camera, reaches the completion page and shows one result box.
// For an ONVIF device that does not answer our search (the frame's m_onvifDevice) the page reads
// the current settings from its device service and sends the new ones there, both on a worker
// of the page's own; the outcome is said the same way.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include <QBasicTimer>

#include "configure/apply_verdict.h"
#include "configure/settings_checks.h"
#include "configure/settings_page_services.h"
#include "pages/wizard_page.h"

class CDlgMofifyIP : public CWizardPage, public ISettingsPage {
    Q_OBJECT

public:
    // The page of the program: the real search library and network service.
    explicit CDlgMofifyIP(QWidget* parent);
    CDlgMofifyIP(QWidget* parent, SettingsPageServices services);

    // Checks the entries and sends the new settings, then the name and the port when they
    // changed, each on both channels. 1: sent, the wizard goes on; 0: the user stays here.
    int ApplySettings() override;
    // From here on, replies that still arrive are dropped.
    void OnDestroy() override;

    // The reply handler registered on both channels; runs on the search library's threads.
    static int32_t OnCommandReply(int32_t code, const char* text, const void* record,
                                  void* context);

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    struct OnvifResult;

    void OnShowWindow();
    bool IsOnvif() const;
    // The device service of the frame's ONVIF device, with the account in the fields.
    OnvifAccess OnvifAccessNow();
    // Reads the ONVIF device's settings with the account in the fields; a progress text meanwhile.
    void StartOnvifRead();
    // Sends the change through the device service on the worker; the wizard goes on (1).
    int ApplyOnvif(ChangeEntry change, const DeviceRecord& settings, const std::string& nameUtf8,
                   bool nameChanged, int port);
    void OnOnvifRead(const OnvifResult& result);
    void OnOnvifApplied(const OnvifResult& result);
    // Runs `call` on the worker, after stopping the one before; the result it fills comes
    // back as WM_ONVIF_RESULT (`apply`: to an apply, else to a read).
    void StartOnvifWorker(bool apply, std::function<CgiFailure(OnvifResult&)> call);
    // Cancels and waits for the worker's call; it ends within about 100 ms.
    void StopOnvifWorker();
    void FillFromDevice();
    void FillFromSuggestion(const DeviceRecord& suggestion);
    void ShowEchoNote();
    void OnDhcpClicked();
    void OnWifiSettings();
    void OnApplyResult(const ApplyReply& reply);
    // Says a verdict: the change log, the frame's camera (when done), the completion page and
    // the result box. `reply`: the one that decided, if any.
    void Conclude(const ApplyJudgement& judgement, const ApplyReply* reply);
    // The confirmation's text: the camera and each setting that changes, old -> new.
    std::string ConfirmationText(const ChangeEntry& change);
    static int FieldId(SettingsField field);
    // Marks a field whose entry cannot be sent and puts the cursor there.
    void MarkField(int id);
    int RegisterReplyHandler(VeskorHandle channel);
    std::string Text(int id);
    void SetText(int id, const std::string& text);
    // Appends a line to the change log; the first failure is said in a box, and nothing stops.
    void LogChange(const std::string& line);

    SettingsPageServices m_services;
    CWizardFrame* m_pFrame;
    std::string m_strNote;  // the template's note beside the suggestion, translated

    // The settings of the last apply; read when a reply arrives (on the user-interface thread).
    DeviceRecord m_lastSent{};
    // The address suggestion's record, handed out when the page was last shown or hidden.
    DeviceRecord* m_pSuggestion = nullptr;
    // The outcome of the last apply: what it requested, the replies so far, the verdict said,
    // the port it sent (or kept), and the end of the wait for replies.
    CameraSettings m_requested;
    std::vector<ApplyReply> m_replies;
    ApplyVerdict m_verdict = ApplyVerdict::kWaiting;
    int m_nSentPort = 0;
    QBasicTimer m_replyDeadline;
    std::string m_strChangeKey;  // the change log's entry of the last apply
    bool m_bChangeLogFailed = false;
    std::atomic<bool> m_bClosing{false};

    // The ONVIF device's worker, its cancel, and what it read: m_bOnvifRead once the current
    // settings were read with the account in the fields.
    std::thread m_onvifWorker;
    CgiCancel m_onvifCancel;
    bool m_bOnvifBusy = false;
    bool m_bOnvifRead = false;
    OnvifDeviceSettings m_onvifSettings;
};
