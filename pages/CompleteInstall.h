#pragma once
// The completion page: a running progress bar while the wizard waits for the camera's answer,
// then a link to the camera's web page once it answers at its new address, or a failure text.
// A camera that answers there confirms the change in the change log; one that does not is shown
// with where it was before and where it was sent, so that the user can look for it.

#include <QBasicTimer>

#include <atomic>
#include <cstdint>
#include <functional>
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

    CCompleteInstall(QWidget* parent, ConnectTest tryConnect);
    ~CCompleteInstall() override;

    // On any thread. 1: check that the camera answers at address:port, then show its link;
    // 0: the camera refused the change, show the failure text.
    void SetResult(int success, std::string address, int port) override;
    // Ends the reachability check: it stops after its current attempt and is waited for.
    void OnDestroy() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void ShowWaiting();
    void StartCheck();
    // The worker's body: tries to connect for up to 5 seconds, then hands the outcome over.
    void RunCheck(std::string address, int port);
    void OnCheckEnded(bool reachable, const std::string& address, int port);
    void ShowLink(const std::string& pageAddress);
    void ShowFailure();
    // The note below the link: where the camera was and where it was sent.
    void ShowWhereToLook(const std::string& address, int port);
    void ConfirmChange(const std::string& address, int port);

    QProgressBar* m_progress = nullptr;
    CHyperLink* m_link = nullptr;
    CMyStatic* m_note = nullptr;
    QString m_strNote;  // the note's own text
    QBasicTimer m_progressTimer;

    ConnectTest m_tryConnect;
    std::string m_strAddress;
    int m_nPort = 0;
    std::thread m_hCheckThread;
    bool m_bCheckPending = false;  // a confirmed change arrived while a check was running
    std::atomic<bool> m_bStopCheck{false};
};
