#pragma once
// The completion page: one verdict per outcome of the settings change, with its reason. While
// the camera's reply is awaited it says so, with a running progress bar; a confirmed change is
// checked at the camera's new address and shown as a link to its web page; a refusal, a
// rejection, no reply, or a camera that does not answer where it was sent each get their own
// headline and what to do. After no reply a search for the camera says where it is now. An
// ONVIF device is confirmed only when WS-Discovery also hears its endpoint at the new address;
// after DHCP, which it does not report, WS-Discovery finds where it went.

#include <QBasicTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "pages/wizard_page.h"

class CHyperLink;
class CMyStatic;
class QProgressBar;

class CCompleteInstall : public CWizardPage, public ICompletionPage {
    Q_OBJECT

public:
    // Whether a TCP connection to address:port is accepted (within 3 seconds per attempt).
    using ConnectTest = std::function<bool(const std::string& address, std::uint16_t port)>;
    // Where the camera `id` answers a search now, within `limit`; nothing when it does not.
    // Ends early once `stop` is set.
    using Locate = std::function<std::optional<DeviceRecord>(
        const std::string& id, std::chrono::milliseconds limit, const std::atomic<bool>& stop)>;

    // Where the ONVIF device `endpoint` is heard now, within `limit`: its description once
    // `enough` takes it, else the last one heard; nothing when it was not heard. Ends early
    // once `stop` is set.
    using OnvifLocate = std::function<std::optional<OnvifDevice>(
        const std::string& endpoint, const std::function<bool(const OnvifDevice&)>& enough,
        std::chrono::milliseconds limit, const std::atomic<bool>& stop)>;

    // How long the search for a camera that did not reply may take.
    static constexpr std::chrono::seconds kLocateLimit{10};

    CCompleteInstall(QWidget* parent, ConnectTest tryConnect, Locate locate = {},
                     OnvifLocate onvifLocate = {});
    ~CCompleteInstall() override;

    // On any thread: shows where the change stands (see ApplyOutcome).
    void SetResult(ApplyOutcome outcome) override;
    // Ends the reachability check and the search: each stops soon and is waited for.
    void OnDestroy() override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void ShowOutcome(const ApplyOutcome& outcome);
    void ShowWaiting(const QString& headline, const QString& note);
    void StartCheck();
    // What the check of one change found.
    struct CheckResult {
        std::string address;  // where the web page was tried; empty when nothing was
        int port = 0;
        bool reachable = false;
        std::string endpoint;              // the ONVIF device's looked for; empty for ours
        std::optional<OnvifDevice> heard;  // its description as WS-Discovery heard it
    };
    // The worker's body: for an ONVIF device (`endpoint` not empty) WS-Discovery looks for it
    // beside (for DHCP, empty `address`: before) the web page tried for up to 5 seconds; then
    // hands the outcome over.
    void RunCheck(std::string address, int port, std::string endpoint, std::string before);
    bool TryWebPage(const std::string& address, int port);
    void OnCheckEnded(const CheckResult& result);
    void ShowOnvifVerdict(const CheckResult& result);
    // The endpoint of the ONVIF device being changed; empty for our cameras, or when the page
    // has no way to look for one.
    std::string OnvifEndpoint() const;
    void StartLocate(const ApplyOutcome& outcome);
    void OnLocated(int serial, const std::optional<DeviceRecord>& found,
                   const ApplyOutcome& outcome);
    void ShowLink(const std::string& pageAddress);
    // Stops the bar and shows the failure text in place of the link, under `headline`.
    void ShowFailure(const QString& headline, const QString& note);
    // Done, but the camera took an address by DHCP that nobody knows yet.
    void ShowUnknownAddress();
    void ConfirmChange(const std::string& address, int port);

    QProgressBar* m_progress = nullptr;
    CHyperLink* m_link = nullptr;
    CMyStatic* m_headline = nullptr;
    CMyStatic* m_note = nullptr;
    QString m_strSuccess;  // the headline's own text: said once the camera answers
    QString m_strNote;     // the note's own text, beside the link
    QBasicTimer m_progressTimer;

    ConnectTest m_tryConnect;
    Locate m_locate;
    OnvifLocate m_onvifLocate;
    std::string m_strAddress;
    int m_nPort = 0;
    int m_nSerial =
        0;  // counts the outcomes, so that a late search result of an older one is dropped
    std::thread m_hCheckThread;
    std::thread m_hLocateThread;
    bool m_bCheckPending = false;  // a confirmed change arrived while a check was running
    std::atomic<bool> m_bStopCheck{false};
    std::atomic<bool> m_bStopLocate{false};
};
