#pragma once
// The batch completion page (template 137): every camera of a batch pass with its outcome. The
// web page of each camera that took its settings is tried at its new address, one after the
// other on a worker of the page's own; the ones that answer can be opened from the list
// (double click, or the Open web page button).

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pages/wizard_page.h"

class CMyListCtrl;
class CxSkinButton;

class CBatchComplete : public CWizardPage, public IBatchCompletionPage {
    Q_OBJECT

public:
    // Whether a TCP connection to address:port is accepted (within 3 seconds per attempt).
    using ConnectTest = std::function<bool(const std::string& address, std::uint16_t port)>;

    CBatchComplete(QWidget* parent, ConnectTest tryConnect);
    ~CBatchComplete() override;

    void SetOutcomes(std::vector<BatchCameraOutcome> outcomes) override;
    // Ends the web page checks and waits for the one in progress.
    void OnDestroy() override;

protected:
    bool event(QEvent* e) override;

private:
    void StopChecks();
    void OnChecked(std::size_t row, bool answers);
    void OpenWebPage(int row);

    ConnectTest m_tryConnect;
    CMyListCtrl* m_list = nullptr;
    CxSkinButton* m_openButton = nullptr;
    std::vector<BatchCameraOutcome> m_outcomes;
    std::vector<bool> m_answers;  // per row: its web page answered
    std::thread m_checks;
    std::atomic<bool> m_stop{false};
};
