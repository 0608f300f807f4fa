#pragma once
// The batch page (template 136): new network settings for several cameras chosen on the device
// list, in one pass. The user gives a start address, mask, gateway, an optional port and name
// pattern, and the cameras' account; the preview shows what each camera gets (the plan of
// configure/batch_plan.h, planned again at every keystroke). Next checks the addresses in use,
// asks for confirmation with the count, and runs the pass (configure/batch_pass.h) on a worker
// of the page's own: each row shows its camera's state as it goes, Stop ends the pass after the
// camera in progress, and the frame's batch completion page lists the end.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "configure/batch_pass.h"
#include "net/network_sources.h"
#include "pages/wizard_page.h"

class CMyListCtrl;
class CxSkinButton;

// What the batch page needs beyond its widgets: the pass's services and the PC's adapters (its
// address's mask and gateway are the plan's defaults). Tests give fakes.
struct BatchPageServices {
    BatchPassServices pass;
    std::function<std::vector<AdapterInfo>()> readAdapters;
};

// The real services.
BatchPageServices SystemBatchPageServices();

class CDlgBatchAssign : public CWizardPage, public IBatchPage {
    Q_OBJECT

public:
    // The page of the program: the real search library, device service and network service.
    explicit CDlgBatchAssign(QWidget* parent);
    CDlgBatchAssign(QWidget* parent, BatchPageServices services);
    ~CDlgBatchAssign() override;

    void SetChosen(std::vector<ChosenDevice> chosen,
                   std::vector<std::string> listedAddresses) override;
    bool StartPass() override;
    // Stops a running pass and waits for the camera in progress.
    void OnDestroy() override;

protected:
    bool event(QEvent* e) override;

private:
    struct RowUpdate {
        std::size_t row;
        BatchRowStatus status;
    };

    void SetupList();
    // Fills the fields the user has not typed yet: the PC's subnet, a start where enough
    // addresses are free, and the default account.
    void FillDefaults();
    // What the fields ask for, with every address the list showed taken.
    BatchRequest Request() const;
    // Why the first number cannot be used with the name pattern; nothing when it can.
    std::optional<std::string> FirstNumberProblem() const;
    // Plans again and shows the preview, or why there is no plan on the hint line.
    void UpdatePreview();
    void ShowRow(std::size_t row, const BatchRowStatus& status);
    // The hint line while the pass runs: the camera in progress, or the search at the end.
    void ShowProgress();
    void OnStop();
    // `heard`: what the search at the end heard of our cameras.
    void OnPassEnded(const std::vector<DeviceRecord>& heard);
    std::string Text(int id) const;
    void SetText(int id, const std::string& text);
    void ShowHint(const std::string& text, bool problem = false);
    void MarkField(int id);

    BatchPageServices m_services;
    CMyListCtrl* m_list = nullptr;
    CxSkinButton* m_stopButton = nullptr;

    std::vector<ChosenDevice> m_chosen;
    std::vector<std::string> m_listed;
    // The plan being previewed, and the pass's targets and each row's state.
    std::vector<PlannedSetting> m_plan;
    std::vector<BatchTarget> m_targets;
    std::vector<BatchRowStatus> m_states;

    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    bool m_bRunning = false;
};
