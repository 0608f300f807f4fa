#pragma once
// Pages for frame tests that record what the frame does with them into one shared log.

#include <QDialog>
#include <QLineEdit>

#include <string>
#include <vector>

#include "app/OrvaneDlg.h"

using CallLog = std::vector<std::string>;

template <class Interface>
class FakePage : public QDialog, public Interface {
public:
    FakePage(QWidget* parent, int index, CallLog& log)
        : QDialog(parent), m_index(index), m_log(log) {
        setWindowFlags(Qt::Widget);  // a page is a child of the frame, not a window
        // An edit field, so that keys can be pressed inside a page.
        m_edit = new QLineEdit(this);
    }
    ~FakePage() override { Record("free"); }
    void OnDestroy() override { Record("destroy"); }

    QLineEdit* m_edit;

protected:
    void Record(const std::string& what) { m_log.push_back(what + " " + std::to_string(m_index)); }

private:
    int m_index;
    CallLog& m_log;
};

class FakeDeviceListPage : public FakePage<IDeviceListPage> {
public:
    using FakePage::FakePage;
    bool MayGoToSettings() override { return m_bMayGo; }
    std::vector<ChosenDevice> ChosenDevices() override { return m_chosen; }
    std::vector<std::string> ListedAddresses() override { return {"10.77.0.5"}; }
    bool m_bMayGo = true;
    std::vector<ChosenDevice> m_chosen;
};

class FakeBatchPage : public FakePage<IBatchPage> {
public:
    using FakePage::FakePage;
    // "SetChosen COUNT LISTED"
    void SetChosen(std::vector<ChosenDevice> chosen, std::vector<std::string> listed) override {
        Record("SetChosen " + std::to_string(chosen.size()) + " " +
               (listed.empty() ? "" : listed.front()));
    }
    bool StartPass() override {
        Record("StartPass");
        return m_bStarts;
    }
    bool m_bStarts = true;
};

class FakeBatchCompletionPage : public FakePage<IBatchCompletionPage> {
public:
    using FakePage::FakePage;
    // "SetOutcomes COUNT"
    void SetOutcomes(std::vector<BatchCameraOutcome> outcomes) override {
        Record("SetOutcomes " + std::to_string(outcomes.size()));
    }
};

class FakeSettingsPage : public FakePage<ISettingsPage> {
public:
    using FakePage::FakePage;
    int ApplySettings() override {
        Record("ApplySettings");
        m_hBroadcastAtApply = m_hBroadcastChannel;
        m_hMulticastAtApply = m_hMulticastChannel;
        return m_nApplyAnswer;
    }
    int m_nApplyAnswer = 1;
    // The channels the page held when the frame asked it to apply.
    VeskorHandle m_hBroadcastAtApply = nullptr;
    VeskorHandle m_hMulticastAtApply = nullptr;
};

class FakeCompletionPage : public FakePage<ICompletionPage> {
public:
    using FakePage::FakePage;
    // "SetResult KIND ADDRESS PORT", KIND the number of the outcome's kind.
    void SetResult(ApplyOutcome outcome) override {
        Record("SetResult " + std::to_string(outcome.kind) + " " + outcome.address + " " +
               std::to_string(outcome.port));
    }
};

class FakeWifiPage : public FakePage<IWifiPage> {
public:
    using FakePage::FakePage;
    void ClearNetworkList() override { Record("ClearNetworkList"); }
};

// Frame services with recording pages, channels closed into the log, and the given "SCALE".
inline FrameServices FakeServices(CallLog& log, std::string scale = "100") {
    FrameServices services;
    services.pages = [&log](int index, QWidget* parent) -> QDialog* {
        switch (index) {
            case kDeviceListPage:
                return new FakeDeviceListPage(parent, index, log);
            case kSettingsPage:
                return new FakeSettingsPage(parent, index, log);
            case kCompletionPage:
                return new FakeCompletionPage(parent, index, log);
            case kWifiPage:
                return new FakeWifiPage(parent, index, log);
            case kBatchPage:
                return new FakeBatchPage(parent, index, log);
            case kBatchCompletionPage:
                return new FakeBatchCompletionPage(parent, index, log);
            default:
                return new FakePage<IWizardPage>(parent, index, log);
        }
    };
    services.closeChannel = [&log](VeskorHandle channel) {
        log.push_back("close " + std::to_string(reinterpret_cast<std::uintptr_t>(channel)));
    };
    services.readSetting = [scale](const std::string& key) {
        return key == "SCALE" ? scale : std::string();
    };
    return services;
}
