#pragma once
// A frame that keeps whether Next is enabled, fake adapters and the device list page inside it,
// for the page's widget tests and its benchmark.

#include <memory>
#include <vector>

#include "controls/MyListCtrl.h"
#include "discovery/DlgSearchIP.h"
#include "discovery/network_sources.h"
#include "pages/wizard_frame.h"
#include "platform/dialog_builder.h"

class PageTestFrame : public CWizardFrame {
public:
    PageTestFrame() { resize(774, 453); }
    void ShowWifiPage(bool) override {}
    void ForwardApplyResult(int) override {}
    int GetDisplayScalePercent() const override { return 100; }
    void EnableNext(bool enable) override { m_bNextEnabled = enable; }
    bool NextEnabled() const { return m_bNextEnabled; }
    VeskorHandle Channel(int slot) const { return GetChannel(slot); }

private:
    bool m_bNextEnabled = true;
};

class FakeAdapters : public AdapterSource {
public:
    std::optional<std::vector<AdapterInfo>> ReadAdapters() const override { return adapters; }
    std::vector<AdapterInfo> adapters;
};

inline CMyListCtrl* DeviceList(CDlgSearchIP* page) {
    return qobject_cast<CMyListCtrl*>(ControlById(page, 1004));
}
